/*
 * Derives writing direction in two steps: a language identifier is reduced to one script code,
 * then that code is looked up in two fixed script tables. An explicit script wins, and otherwise
 * ICU's likely-subtags table is asked with progressively less specific keys. Text input is parsed
 * and canonicalized first, so aliases are replaced before any lookup. An absent result at either
 * step means the direction is unknown; it is not defaulted to left-to-right here.
 */
#include "i18n/locale/direction.h"

#include <unicode/ures.h>

#include <algorithm>
#include <array>
#include <memory>

#include "i18n/icu/icu_memory.h"
#include "i18n/locale/canonicalize.h"
#include "i18n/locale/locale_data.h"

namespace velto::i18n::locale {

namespace {

// Scripts marked right-to-left in the CLDR script metadata.
constexpr std::array<std::string_view, 35> kRightToLeft = {
    "Adlm", "Arab", "Armi", "Avst", "Chrs", "Cprt", "Elym", "Hatr", "Hebr", "Hung", "Khar", "Lydi",
    "Mand", "Mani", "Mend", "Merc", "Mero", "Narb", "Nbat", "Nkoo", "Orkh", "Ougr", "Palm", "Phli",
    "Phlp", "Phnx", "Prti", "Rohg", "Samr", "Sarb", "Sogd", "Sogo", "Syrc", "Thaa", "Yezi",
};

// Scripts marked left-to-right. Brai, Zinh, Zmth and Zyyy carry no direction.
constexpr std::array<std::string_view, 131> kLeftToRight = {
    "Aghb", "Ahom", "Armn", "Bali", "Bamu", "Bass", "Batk", "Beng", "Bhks", "Bopo", "Brah", "Bugi", "Buhd", "Cakm",
    "Cans", "Cari", "Cham", "Cher", "Copt", "Cpmn", "Cyrl", "Deva", "Diak", "Dogr", "Dsrt", "Dupl", "Egyp", "Elba",
    "Ethi", "Geor", "Glag", "Gong", "Gonm", "Goth", "Gran", "Grek", "Gujr", "Guru", "Hanb", "Hang", "Hani", "Hano",
    "Hans", "Hant", "Hira", "Hluw", "Hmng", "Hmnp", "Ital", "Jamo", "Java", "Jpan", "Kali", "Kana", "Kawi", "Khmr",
    "Khoj", "Kits", "Knda", "Kore", "Kthi", "Lana", "Laoo", "Latn", "Lepc", "Limb", "Lina", "Linb", "Lisu", "Lyci",
    "Mahj", "Maka", "Marc", "Medf", "Mlym", "Modi", "Mong", "Mroo", "Mtei", "Mult", "Mymr", "Nagm", "Nand", "Newa",
    "Nshu", "Ogam", "Olck", "Orya", "Osge", "Osma", "Pauc", "Perm", "Phag", "Plrd", "Rjng", "Runr", "Saur", "Sgnw",
    "Shaw", "Shrd", "Sidd", "Sind", "Sinh", "Sora", "Soyo", "Sund", "Sylo", "Tagb", "Takr", "Tale", "Talu", "Taml",
    "Tang", "Tavt", "Telu", "Tfng", "Tglg", "Thai", "Tibt", "Tirh", "Tnsa", "Toto", "Ugar", "Vaii", "Vith", "Wara",
    "Wcho", "Xpeo", "Xsux", "Yiii", "Zanb",
};

// Binary search, so a table must stay in ascending byte order; a script inserted out of place
// could be missed, or hide others. The declared array size must match the entries as well, because
// surplus elements would be empty views at the end and break that order. The comparison is
// case-sensitive: "Arab" is found, "arab" is not.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& sorted, std::string_view script) {
  return std::binary_search(sorted.begin(), sorted.end(), script);
}

// The script part of a likely-subtags value such as "he_Hebr_IL".
std::optional<std::string> script_of(std::u16string_view value) {
  std::size_t start = 0;
  // For "he_Hebr_IL" the pieces are 0..2 (length 2), then 3..7 (length 4), which returns "Hebr".
  // After the last piece start becomes size + 1, which ends the loop.
  while (start <= value.size()) {
    auto end = value.find(u'_', start);
    if (end == std::u16string_view::npos) end = value.size();
    if (end - start == 4) {
      std::string script;
      for (auto c : value.substr(start, 4)) {
        // The narrowing cast below is lossless only for ASCII, so any other code unit rejects the
        // whole value.
        if (c > 0x7f) return std::nullopt;
        script += static_cast<char>(c);
      }
      return script;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> lookup_script(UResourceBundle* table, const std::string& key) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  const UChar* value = ures_getStringByKey(table, key.c_str(), &length, &status);
  if (U_FAILURE(status) || value == nullptr) return std::nullopt;
  return script_of(std::u16string_view(value, static_cast<std::size_t>(length)));
}

}  // namespace

std::string_view direction_name(Direction direction) { return direction == Direction::rtl ? "rtl" : "ltr"; }

std::optional<std::string> likely_script(const LanguageId& id) {
  if (!id.script.empty()) return id.script;
  // A lookup that ran out of memory is no "not found": it ends in bad_alloc.
  return icu_memory::use_library([&]() -> std::optional<std::string> {
    UErrorCode status = U_ZERO_ERROR;
    // Opened directly by name, without locale fallback, because this is a data table and not a
    // locale's bundle.
    Bundle table(ures_openDirect(nullptr, "likelySubtags", &status));
    if (U_FAILURE(status)) return std::nullopt;
    const bool und = id.language == "und";
    const bool region = !id.region.empty();
    // For "en-US" the keys tried are "en_US", "en" and "und_US"; for "und-US" only the last. A hit
    // whose value holds no four-letter piece counts as a miss, and the search goes on.
    if (!und && region) {
      if (auto s = lookup_script(table.get(), id.language + "_" + id.region)) return s;
    }
    if (!und) {
      if (auto s = lookup_script(table.get(), id.language)) return s;
    }
    if (region) {
      if (auto s = lookup_script(table.get(), "und_" + id.region)) return s;
    }
    return std::nullopt;
  });
}

std::optional<Direction> script_direction(std::string_view script) {
  // No script stands in both tables, so the order of these two tests does not matter.
  if (contains(kLeftToRight, script)) return Direction::ltr;
  if (contains(kRightToLeft, script)) return Direction::rtl;
  return std::nullopt;
}

std::optional<Direction> locale_direction(const LanguageId& id) {
  const auto script = likely_script(id);
  if (!script) return std::nullopt;
  return script_direction(*script);
}

DirectionResult locale_direction(std::string_view text) {
  auto canonical = parse_and_canonicalize_locale(text);
  if (!canonical.locale) return {std::nullopt, std::move(canonical.error)};
  return {locale_direction(canonical.locale->id), {}};
}

}  // namespace velto::i18n::locale
