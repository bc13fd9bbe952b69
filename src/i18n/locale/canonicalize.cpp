#include "i18n/locale/canonicalize.h"

#include <unicode/locid.h>

#include <algorithm>
#include <vector>

#include "i18n/icu/icu_memory.h"
#include "i18n/locale/alias_index.h"
#include "i18n/locale/locale_id.h"
#include "json/quoted_form.h"
#include "text/ascii.h"

namespace velto::i18n::locale {

namespace {

// The alias rules that involve variants name one or two of them. The
// library's matching grows with the square of the variant count, so a
// longer list keeps its variants as written and only the rest is looked up.
constexpr std::size_t kMaxAliasedVariants = 8;

// The library's alias replacement of a language id tag, as a language id;
// nothing when the library cannot read the tag. One use of the library: a
// failed allocation ends in std::bad_alloc, never in "no alias".
std::optional<LanguageId> library_canonical_form(const std::string& tag) {
  return icu_memory::use_library([&]() -> std::optional<LanguageId> {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
    loc.canonicalize(status);
    if (U_FAILURE(status) || loc.isBogus()) return std::nullopt;
    LanguageId out;
    const std::string_view language = loc.getLanguage();
    out.language = language.empty() ? "und" : ascii::to_lower(language);
    out.script = loc.getScript();
    out.region = loc.getCountry();
    // Variants come back upper case and joined by "_".
    std::string_view variants = loc.getVariant();
    while (!variants.empty()) {
      const auto sep = variants.find('_');
      const auto part = variants.substr(0, sep);
      if (!part.empty()) out.variants.push_back(ascii::to_lower(part));
      if (sep == std::string_view::npos) break;
      variants.remove_prefix(sep + 1);
    }
    return out;
  });
}

// Runs one language id through the locale library's alias data. The library
// would also rewrite extensions, so it only ever sees the language id.
void canonicalize_language_id(LanguageId& id) {
  if (!may_have_alias(id)) return;
  std::vector<std::string> kept_variants;
  if (id.variants.size() > kMaxAliasedVariants) kept_variants = std::move(id.variants);
  std::string tag;
  append_language_id(tag, id);
  std::optional<LanguageId> out = library_canonical_form(tag);
  if (!out) {
    if (!kept_variants.empty()) id.variants = std::move(kept_variants);
    return;
  }
  if (!kept_variants.empty()) out->variants = std::move(kept_variants);
  std::sort(out->variants.begin(), out->variants.end());
  out->variants.erase(std::unique(out->variants.begin(), out->variants.end()), out->variants.end());
  id = std::move(*out);
}

}  // namespace

void canonicalize_aliases(LocaleId& locale) {
  canonicalize_language_id(locale.id);
  if (locale.transform && locale.transform->tlang) {
    canonicalize_language_id(*locale.transform->tlang);
  }
}

CanonicalLocale parse_and_canonicalize_locale(std::string_view text) {
  if (text.empty()) return {std::nullopt, "locale must not be empty"};
  auto parsed = parse_locale_id(text);
  if (!parsed.locale) {
    std::string message = "invalid Unicode locale identifier ";
    json::append_quoted_form(message, text);
    message += ": ";
    message += describe(parsed.error);
    return {std::nullopt, std::move(message)};
  }
  canonicalize_aliases(*parsed.locale);
  return {std::move(parsed.locale), {}};
}

namespace {

bool all_of_class(std::string_view s, bool (*in_class)(char)) {
  for (char c : s)
    if (!in_class(c)) return false;
  return true;
}

// Most identifiers are `language[-Script][-REGION]`: canonical once their
// case is fixed, unless a subtag has an alias. Those skip the general parse;
// the canonical form (at most 12 bytes) is built in place.
std::optional<std::string> simple_canonical_form(std::string_view text) {
  if (text.size() > 12) return std::nullopt;
  std::string out(text);
  std::string_view parts[3];
  std::size_t count = 0;
  std::size_t start = 0;
  while (count < 3) {
    const auto dash = text.find('-', start);
    const std::size_t end = dash == std::string_view::npos ? text.size() : dash;
    parts[count++] = std::string_view(out).substr(start, end - start);
    if (dash == std::string_view::npos) {
      start = text.size() + 1;
      break;
    }
    start = dash + 1;
    if (start == text.size()) return std::nullopt;  // a trailing "-"
  }
  if (start <= text.size()) return std::nullopt;  // more than three subtags
  char* const data = out.data();
  const auto fix_case = [&](std::string_view part, bool upper_first, bool upper_rest) {
    char* p = data + (part.data() - out.data());
    for (std::size_t k = 0; k < part.size(); ++k) {
      p[k] = (k == 0 ? upper_first : upper_rest) ? ascii::to_upper(p[k]) : ascii::to_lower(p[k]);
    }
  };
  const std::string_view lang = parts[0];
  if (lang.size() < 2 || lang.size() > 3 || !all_of_class(lang, ascii::is_letter)) return std::nullopt;
  fix_case(lang, false, false);
  std::string_view script;
  std::string_view region;
  std::size_t i = 1;
  if (i < count && parts[i].size() == 4 && all_of_class(parts[i], ascii::is_letter)) {
    script = parts[i++];
    fix_case(script, true, false);
  }
  if (i < count) {
    region = parts[i++];
    const bool letters = region.size() == 2 && all_of_class(region, ascii::is_letter);
    if (!letters && !(region.size() == 3 && all_of_class(region, ascii::is_digit))) return std::nullopt;
    fix_case(region, true, true);
  }
  if (i != count || may_have_alias(lang, script, region)) return std::nullopt;
  return out;
}

}  // namespace

CanonicalText canonicalize_locale(std::string_view text) {
  if (auto simple = simple_canonical_form(text)) return {std::move(simple), {}};
  auto result = parse_and_canonicalize_locale(text);
  if (!result.locale) return {std::nullopt, std::move(result.error)};
  return {write_locale_id(*result.locale), {}};
}

}  // namespace velto::i18n::locale
