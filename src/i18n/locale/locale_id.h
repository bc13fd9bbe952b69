#pragma once
// Strict Unicode BCP 47 locale identifiers: parsing with the four fixed
// failure texts, and writing in the canonical spelling (subtag case
// normalized, variants, extensions, keywords and fields sorted).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::i18n::locale {

enum class LocaleParseError : std::uint8_t {
  invalid_language,      // "The given language subtag is invalid"
  invalid_subtag,        // "Invalid subtag"
  invalid_extension,     // "Invalid extension"
  duplicated_extension,  // "Duplicated extension"
};

std::string_view describe(LocaleParseError error);

// Language, script, region and variants, each already in its canonical case
// (language and variants lower, script title, region upper).
struct LanguageId {
  std::string language = "und";
  std::string script;
  std::string region;
  std::vector<std::string> variants;  // kept sorted, no duplicates

  friend bool operator==(const LanguageId&, const LanguageId&) = default;
};

// One key with its value (subtags joined by "-", lower case; may be empty
// for a -u- keyword whose value is "true").
struct KeyValue {
  std::string key;
  std::string value;

  friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

struct UnicodeExtension {
  std::vector<std::string> attributes;  // sorted
  std::vector<KeyValue> keywords;       // sorted by key
  friend bool operator==(const UnicodeExtension&, const UnicodeExtension&) = default;
};

struct TransformExtension {
  std::optional<LanguageId> tlang;
  std::vector<KeyValue> fields;  // sorted by key
  friend bool operator==(const TransformExtension&, const TransformExtension&) = default;
};

// An extension under a singleton other than t, u and x.
struct OtherExtension {
  char singleton = 'a';
  std::string value;  // subtags joined by "-"
  friend bool operator==(const OtherExtension&, const OtherExtension&) = default;
};

struct LocaleId {
  LanguageId id;
  std::optional<UnicodeExtension> unicode;
  std::optional<TransformExtension> transform;
  std::vector<OtherExtension> others;  // sorted by singleton
  std::string private_use;             // subtags after "x-", joined by "-"

  // The value of a -u- keyword, if present.
  std::optional<std::string_view> keyword(std::string_view key) const;

  friend bool operator==(const LocaleId&, const LocaleId&) = default;
};

struct LocaleParseResult {
  std::optional<LocaleId> locale;
  LocaleParseError error = LocaleParseError::invalid_language;
};

// Parses a locale identifier strictly: "-" is the only separator, subtags
// are ASCII letters and digits, any letter case. No legacy forms.
LocaleParseResult parse_locale_id(std::string_view text);

// Canonical spelling of a parsed locale.
std::string write_locale_id(const LocaleId& locale);
void append_language_id(std::string& out, const LanguageId& id);

}  // namespace velto::i18n::locale
