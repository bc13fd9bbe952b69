#include "i18n/number/icu_support.h"

#include <unicode/decimfmt.h>
#include <unicode/numsys.h>
#include <unicode/plurrule.h>
#include <unicode/ures.h>

#include <cstring>
#include <memory>
#include <new>

#include "i18n/locale/locale_data.h"
#include "text/utf8.h"

namespace velto::i18n::number {

namespace {

// Locale data is keyed by at most a variant or two (ca-ES-valencia); a
// longer list names no data of its own.
constexpr std::size_t kMaxLibraryVariants = 8;

std::uint8_t clamp_group(int32_t size) {
  if (size <= 0) return 0;
  return size > 255 ? 255 : static_cast<std::uint8_t>(size);
}

}  // namespace

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    utf8::append(out, c);
  }
  return out;
}

void throw_if_out_of_memory(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
}

icu::Locale icu_locale(const locale::LocaleId& locale, UErrorCode& status) {
  // Only what selects number data goes to the library: its tag parser is
  // slow on very long identifiers, and other extensions change nothing here.
  locale::LanguageId id = locale.id;
  if (id.variants.size() > kMaxLibraryVariants) id.variants.clear();
  std::string tag;
  locale::append_language_id(tag, id);
  {
    UErrorCode parse = U_ZERO_ERROR;
    const icu::Locale plain = icu::Locale::forLanguageTag(tag, parse);
    if (U_SUCCESS(parse) && !plain.isBogus() &&
        locale::locale_data_of(plain.getName()) == locale::LocaleData::DefaultOnly)
      tag = "und";
  }
  if (const auto nu = locale.keyword("nu"); nu && !nu->empty() && nu->find('-') == std::string_view::npos) {
    tag += "-u-nu-";
    tag += *nu;
  }
  icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
  if (U_SUCCESS(status) && loc.isBogus()) status = U_ILLEGAL_ARGUMENT_ERROR;
  return loc;
}

std::optional<icu::ResourceBundle> find_resource(const char* locale_name, const char* path) {
  const locale::Bundle data = locale::open_locale_data(icu::Locale(locale_name).getName());
  if (data == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::ResourceBundle bundle(data.get(), status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::ResourceBundle found = bundle.getWithFallback(path, status);
  if (U_FAILURE(status)) return std::nullopt;
  return found;
}

bool resource_exists(const char* locale_name, const char* path) { return find_resource(locale_name, path).has_value(); }

std::uint8_t minimum_grouping_digits(const icu::Locale& locale) {
  auto value = find_resource(locale.getBaseName(), "NumberElements/minimumGroupingDigits");
  if (!value) return 1;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = value->getString(status);
  if (U_FAILURE(status) || text.length() < 1 || text[0] < u'1' || text[0] > u'9') return 1;
  return static_cast<std::uint8_t>(text[0] - u'0');
}

std::string symbol_text(const icu::DecimalFormatSymbols& symbols,
                        icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
  const auto& text = symbols.getConstSymbol(which);
  return to_utf8(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
}

std::optional<GroupingSizes> pattern_grouping(const icu::Locale& locale, UNumberFormatStyle style, UErrorCode& status) {
  // The pattern that ICU's number format of this style would be built from,
  // read from the locale data: building the format itself dereferences null
  // in ICU 72 when memory runs out.
  const char* const key = style == UNUM_DECIMAL ? "decimalFormat" : style == UNUM_CURRENCY ? "currencyFormat" : nullptr;
  if (U_FAILURE(status)) return std::nullopt;
  if (key == nullptr) {
    status = U_UNSUPPORTED_ERROR;
    return std::nullopt;
  }
  const std::unique_ptr<icu::NumberingSystem> system(icu::NumberingSystem::createInstance(locale, status));
  throw_if_out_of_memory(status);
  if (U_FAILURE(status)) return std::nullopt;
  if (system == nullptr || system->isAlgorithmic()) {
    status = U_UNSUPPORTED_ERROR;  // formatted by rules, with no pattern
    return std::nullopt;
  }
  std::u16string pattern;
  if (style == UNUM_CURRENCY) {
    // A currency with a pattern of its own (as ICU's symbols give it).
    const icu::DecimalFormatSymbols symbols(locale, status);
    throw_if_out_of_memory(status);
    if (U_FAILURE(status)) return std::nullopt;
    if (const char16_t* own = symbols.getCurrencyPattern()) pattern = own;
  }
  if (pattern.empty()) {
    icu::ResourceBundle data(nullptr, locale, status);
    icu::ResourceBundle elements = data.getWithFallback("NumberElements", status);
    const auto read = [&](const char* system_name) {
      return elements.getWithFallback(system_name, status)
          .getWithFallback("patterns", status)
          .getWithFallback(key, status)
          .getString(status);
    };
    icu::UnicodeString found = read(system->getName());
    // No pattern for this numbering system: the Latin digits' one.
    if (status == U_MISSING_RESOURCE_ERROR && std::strcmp(system->getName(), "latn") != 0) {
      status = U_ZERO_ERROR;
      found = read("latn");
    }
    throw_if_out_of_memory(status);
    if (U_FAILURE(status)) return std::nullopt;
    pattern.assign(found.getBuffer(), static_cast<std::size_t>(found.length()));
  }
  return grouping_of_pattern(pattern);
}

GroupingSizes grouping_of_pattern(std::u16string_view pattern) {
  // As ICU's pattern parser reads the positive subpattern: the prefix runs
  // to the first digit, '#', '@', ',' or '.' (quoted text and a padding
  // character skipped); each ',' of the integer part starts a group.
  std::size_t at = 0;
  while (at < pattern.size()) {
    const char16_t c = pattern[at];
    if (c == u'#' || c == u'@' || c == u',' || c == u'.' || (c >= u'0' && c <= u'9') || c == u';') break;
    if (c == u'\'') {
      const std::size_t close = pattern.find(u'\'', at + 1);
      at = close == std::u16string_view::npos ? pattern.size() : close + 1;
    } else {
      at += c == u'*' ? 2 : 1;
    }
  }
  // The last three group widths; -1: no such group.
  std::int32_t last = 0, before = -1, earlier = -1;
  for (; at < pattern.size(); ++at) {
    const char16_t c = pattern[at];
    if (c == u',') {
      earlier = before;
      before = last;
      last = 0;
    } else if (c == u'#' || c == u'@' || (c >= u'0' && c <= u'9')) {
      ++last;
    } else {
      break;
    }
  }
  GroupingSizes out;
  out.primary = before != -1 ? clamp_group(last) : 0;
  const std::uint8_t secondary = earlier != -1 ? clamp_group(before) : 0;
  out.secondary = secondary == 0 ? out.primary : secondary;
  return out;
}

std::optional<AffixPair> probe_affixes(const icu::number::LocalizedNumberFormatter& formatter, int64_t value,
                                       UErrorCode& status) {
  const auto formatted = formatter.formatInt(value, status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString text = formatted.toTempString(status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::ConstrainedFieldPosition cfp;
  cfp.constrainCategory(UFIELD_CATEGORY_NUMBER);
  int32_t start = -1;
  int32_t end = -1;
  while (formatted.nextPosition(cfp, status)) {
    switch (cfp.getField()) {
      case UNUM_INTEGER_FIELD:
      case UNUM_FRACTION_FIELD:
      case UNUM_DECIMAL_SEPARATOR_FIELD:
      case UNUM_GROUPING_SEPARATOR_FIELD:
        if (start < 0 || cfp.getStart() < start) start = cfp.getStart();
        if (cfp.getLimit() > end) end = cfp.getLimit();
        break;
      default: break;
    }
  }
  if (U_FAILURE(status) || start < 0) return std::nullopt;
  const std::u16string_view all(text.getBuffer(), static_cast<std::size_t>(text.length()));
  return AffixPair{to_utf8(all.substr(0, static_cast<std::size_t>(start))),
                   to_utf8(all.substr(static_cast<std::size_t>(end)))};
}

}  // namespace velto::i18n::number
