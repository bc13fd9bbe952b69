#include "i18n/value_format/unit_patterns.h"

#include <unicode/resbund.h>
#include <unicode/ures.h>

#include <unordered_map>

#include <unicode/utypes.h>

#include "i18n/icu/icu_memory.h"
#include "i18n/locale/locale_data.h"

namespace velto::i18n::value_format {

namespace {

// Unit names live in their own tree of the locale data.
constexpr const char* kUnitTree = U_ICUDATA_NAME "-unit";

constexpr const char* kTables[] = {"units", "unitsShort", "unitsNarrow"};

const char* table_of(UnitWidth width) {
  switch (width) {
    case UnitWidth::Long: return kTables[0];
    case UnitWidth::Short: return kTables[1];
    case UnitWidth::Narrow: return kTables[2];
  }
  return kTables[0];
}

// The data keys units by category ("length/meter"): the categories of every
// unit id, read once from the English and root tables, which name them all.
std::unordered_map<std::string, std::string> build_categories() {
  std::unordered_map<std::string, std::string> out;
  for (const char* name : {"en", "root"}) {
    UErrorCode status = U_ZERO_ERROR;
    icu::ResourceBundle bundle(kUnitTree, icu::Locale(name), status);
    if (U_FAILURE(status)) continue;
    for (const char* table_name : kTables) {
      UErrorCode s = U_ZERO_ERROR;
      icu::ResourceBundle table = bundle.getWithFallback(table_name, s);
      if (U_FAILURE(s)) continue;
      table.resetIterator();
      while (table.hasNext()) {
        icu::ResourceBundle category = table.getNext(s);
        if (U_FAILURE(s)) break;
        const std::string category_key = category.getKey() ? category.getKey() : "";
        if (category_key == "compound" || category_key == "coordinate" || category.getType() != URES_TABLE) {
          continue;
        }
        category.resetIterator();
        while (category.hasNext()) {
          icu::ResourceBundle unit = category.getNext(s);
          if (U_FAILURE(s)) break;
          if (unit.getType() != URES_TABLE || unit.getKey() == nullptr) continue;
          out.emplace(unit.getKey(), category_key);
        }
      }
    }
  }
  return out;
}

const std::unordered_map<std::string, std::string>& unit_categories() {
  // Not kept when memory ran out while it was read (units would be missing
  // for good): std::bad_alloc, and the next call reads it again.
  static const auto categories = icu_memory::use_library(build_categories);
  return categories;
}

}  // namespace

namespace {

// The next locale of the data's fallback chain: the bundle's own parent when
// it names one ("es_MX" -> "es_419"), else the name without its last
// subtag, else the root.
std::string parent_name(UResourceBundle* bundle, const std::string& name) {
  if (bundle != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const UChar* parent = ures_getStringByKey(bundle, "%%Parent", &length, &status);
    if (U_SUCCESS(status) && parent != nullptr) {
      std::string out;
      icu::UnicodeString(parent, length).toUTF8String(out);
      return out;
    }
  }
  const auto cut = name.rfind('_');
  return cut == std::string::npos ? std::string("root") : name.substr(0, cut);
}

// Adds the plural forms of one unit that the locale's fallback chain gives
// in one width's table and `out` does not hold yet: each form falls back on
// its own, so a locale may give "one" and leave "other" to its parent.
void collect_forms(const std::string& locale_name, const char* table_name, const std::string& category,
                   const std::string& unit, bool with_root, std::map<std::string, std::string>& out) {
  std::string name = locale_name;
  for (int depth = 0; depth < 16; ++depth) {
    const bool at_root = name == "root";
    if (at_root && !with_root) break;
    UErrorCode status = U_ZERO_ERROR;
    locale::Bundle bundle(ures_openDirect(kUnitTree, name.c_str(), &status));
    if (U_FAILURE(status)) bundle.reset();
    if (bundle != nullptr) {
      UErrorCode s = U_ZERO_ERROR;
      const locale::Bundle table(ures_getByKey(bundle.get(), table_name, nullptr, &s));
      const locale::Bundle group(ures_getByKey(table.get(), category.c_str(), nullptr, &s));
      const locale::Bundle entry(ures_getByKey(group.get(), unit.c_str(), nullptr, &s));
      if (U_SUCCESS(s) && ures_getType(entry.get()) == URES_TABLE) {
        const int32_t size = ures_getSize(entry.get());
        for (int32_t i = 0; i < size; ++i) {
          UErrorCode item_status = U_ZERO_ERROR;
          const char* key = nullptr;
          int32_t length = 0;
          const UChar* text = ures_getStringByIndex(entry.get(), i, &length, &item_status);
          const locale::Bundle item(ures_getByIndex(entry.get(), i, nullptr, &item_status));
          if (U_SUCCESS(item_status)) key = ures_getKey(item.get());
          if (key == nullptr || text == nullptr) continue;
          const std::string k = key;
          if (k == "dnam" || k == "per" || out.count(k) != 0) continue;
          std::string utf8;
          icu::UnicodeString(text, length).toUTF8String(utf8);
          out.emplace(k, std::move(utf8));
        }
      }
    }
    const std::string next = parent_name(bundle.get(), name);
    if (at_root) break;
    name = next;
  }
}

}  // namespace

std::optional<std::map<std::string, std::string>> find_unit_patterns(const icu::Locale& locale, UnitWidth width,
                                                                     std::string_view unit_id) {
  const auto& categories = unit_categories();
  const auto found = categories.find(std::string(unit_id));
  if (found == categories.end()) return std::nullopt;
  const std::string unit(unit_id);
  std::string name = locale.getBaseName();
  if (name.empty()) name = "root";

  // The root's long and narrow tables only send the lookup back to the
  // short table of the locale asked for: a long or narrow text that the
  // locale's chain lacks is its own short text, and only then the root's.
  std::map<std::string, std::string> out;
  if (width != UnitWidth::Short) collect_forms(name, table_of(width), found->second, unit, false, out);
  collect_forms(name, table_of(UnitWidth::Short), found->second, unit, true, out);
  if (out.find("other") == out.end()) return std::nullopt;
  return out;
}

}  // namespace velto::i18n::value_format
