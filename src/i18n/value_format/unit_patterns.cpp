#include "i18n/value_format/unit_patterns.h"

#include <unicode/resbund.h>

#include <unordered_map>

#include <unicode/utypes.h>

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
        if (category_key == "compound" || category_key == "coordinate" ||
            category.getType() != URES_TABLE) {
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
  static const auto categories = build_categories();
  return categories;
}

}  // namespace

std::optional<std::map<std::string, std::string>> find_unit_patterns(const icu::Locale& locale, UnitWidth width,
                                                                     std::string_view unit_id) {
  const auto& categories = unit_categories();
  const auto it = categories.find(std::string(unit_id));
  if (it == categories.end()) return std::nullopt;
  std::string path = table_of(width);
  path += '/';
  path += it->second;
  path += '/';
  path += unit_id;
  UErrorCode status = U_ZERO_ERROR;
  icu::ResourceBundle bundle(kUnitTree, locale, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::optional<icu::ResourceBundle> unit = bundle.getWithFallback(path.c_str(), status);
  if (U_FAILURE(status) || unit->getType() != URES_TABLE) return std::nullopt;
  std::map<std::string, std::string> out;
  unit->resetIterator();
  while (unit->hasNext()) {
    icu::ResourceBundle item = unit->getNext(status);
    if (U_FAILURE(status)) return std::nullopt;
    if (item.getType() != URES_STRING || item.getKey() == nullptr) continue;
    const std::string key = item.getKey();
    if (key == "dnam" || key == "per") continue;
    const icu::UnicodeString text = item.getString(status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    text.toUTF8String(utf8);
    out.emplace(key, std::move(utf8));
  }
  if (out.find("other") == out.end()) return std::nullopt;
  return out;
}

}  // namespace velto::i18n::value_format
