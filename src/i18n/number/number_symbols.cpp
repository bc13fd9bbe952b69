/*
 * Loads a locale's separators, digits, grouping sizes and sign affixes from ICU, and writes exact
 * decimals with them. Loading settles the numbering system first, because the symbols, grouping
 * pattern and affixes are all read for the locale that carries it. The same values fill both the
 * input symbols and the renderer, so parsing and formatting agree. Rendering works on the
 * decimal's own digit text, without converting to a binary number, so typed zeros survive.
 */
#include "i18n/number/number_symbols.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/numsys.h>
#include <unicode/ures.h>
#include <unicode/utf16.h>

#include <memory>

#include "i18n/icu/icu_memory.h"
#include "i18n/number/icu_support.h"

namespace velto::i18n::number {

namespace {

bool has_symbols_data(const icu::Locale& base, const std::string& system) {
  const std::string path = "NumberElements/" + system + "/symbols";
  return resource_exists(base.getBaseName(), path.c_str());
}

// Ten digits of a decimal (radix 10, not algorithmic) numbering system.
std::optional<std::array<std::string, 10>> system_digits(const std::string& system) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberingSystem> ns(icu::NumberingSystem::createInstanceByName(system.c_str(), status));
  if (U_FAILURE(status) || !ns || ns->isAlgorithmic() || ns->getRadix() != 10) return std::nullopt;
  const icu::UnicodeString description = ns->getDescription();
  std::array<std::string, 10> digits;
  int32_t i = 0;
  // Walks the description by code point: a digit outside the Basic Multilingual Plane takes two
  // UTF-16 units, so i can advance by 1 or 2.
  for (auto& d : digits) {
    if (i >= description.length()) return std::nullopt;
    const UChar32 c = description.char32At(i);
    icu::UnicodeString one(c);
    d = to_utf8(std::u16string_view(one.getBuffer(), static_cast<std::size_t>(one.length())));
    i += U16_LENGTH(c);
  }
  // Text left over means more than ten digits, which is refused just as too few are.
  if (i != description.length()) return std::nullopt;
  return digits;
}

}  // namespace

void DecimalRenderer::append_unsigned(std::string& out, const decimal::Decimal& value) const {
  const auto integer = value.integer_digits();
  const std::size_t n = integer.size();
  // With a primary group of 3 and a minimum of 2, grouping starts at 5 integer digits: 1234 stays
  // whole, while 12345 is split.
  const bool grouped = primary_group > 0 && n >= static_cast<std::size_t>(primary_group) + minimum_grouping;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[static_cast<std::size_t>(integer[i] - '0')];
    const std::size_t rest = n - 1 - i;  // digits still to write
    if (!grouped || rest == 0) continue;
    // A separator goes where the primary group remains, then at every secondary group above it.
    // For 1234567 with sizes 3 and 2, it follows the digits that leave 5 and 3 to write, giving
    // 12, 34 and 567. The check for a secondary size above 0 also keeps the remainder from
    // dividing by zero.
    if (rest == primary_group ||
        (rest > primary_group && secondary_group > 0 && (rest - primary_group) % secondary_group == 0)) {
      out += grouping;
    }
  }
  const auto fraction = value.fraction_digits();
  if (!fraction.empty()) {
    out += decimal;
    for (char c : fraction) out += digits[static_cast<std::size_t>(c - '0')];
  }
}

std::string DecimalRenderer::unsigned_text(const decimal::Decimal& value) const {
  std::string out;
  out.reserve(value.digits().size() * 2 + 8);
  append_unsigned(out, value);
  return out;
}

// The sign as typed picks the affixes, and a value without one gets no affix at all.
std::string DecimalFormatData::format(const decimal::Decimal& value) const {
  std::string out;
  switch (value.sign()) {
    case decimal::Sign::minus:
      out += symbols.minus_prefix;
      renderer.append_unsigned(out, value);
      out += symbols.minus_suffix;
      break;
    case decimal::Sign::plus:
      out += symbols.plus_prefix;
      renderer.append_unsigned(out, value);
      out += symbols.plus_suffix;
      break;
    case decimal::Sign::none: renderer.append_unsigned(out, value); break;
  }
  return out;
}

namespace {

DecimalFormatResult load_in_library(const locale::LocaleId& locale) {
  // Running out of memory is thrown here, so a returned failure always has another cause.
  auto fail = [](UErrorCode status, DecimalDataFailure failure = DecimalDataFailure::data) {
    throw_if_out_of_memory(status);
    return DecimalFormatResult{std::nullopt, failure, u_errorName(status)};
  };
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale requested = icu_locale(locale, status);
  if (U_FAILURE(status)) return fail(status);
  // The base locale drops the requested numbering system, so that the lookup below finds the
  // locale's own default.
  icu::Locale base = requested;
  base.setUnicodeKeywordValue("nu", nullptr, status);
  if (U_FAILURE(status)) return fail(status);

  std::unique_ptr<icu::NumberingSystem> default_ns(icu::NumberingSystem::createInstance(base, status));
  if (U_FAILURE(status) || !default_ns) return fail(U_FAILURE(status) ? status : U_MISSING_RESOURCE_ERROR);
  std::string symbols_system = default_ns->getName();

  const auto nu = locale.keyword("nu");
  if (nu && !nu->empty() && has_symbols_data(base, std::string(*nu))) symbols_system = std::string(*nu);

  std::optional<std::array<std::string, 10>> digits;
  // Digits and symbols are chosen separately. A requested decimal system without symbols in this
  // locale still supplies its digits, next to the default system's separators; numbering_system
  // then names the default one.
  if (nu && !nu->empty()) digits = system_digits(std::string(*nu));
  if (!digits) digits = system_digits(symbols_system);
  if (!digits) return fail(U_UNSUPPORTED_ERROR, DecimalDataFailure::digits);

  icu::Locale with_system = base;
  with_system.setUnicodeKeywordValue("nu", symbols_system, status);
  // A failure from setting the keyword is still in status here; ICU calls do nothing on a failed
  // status, so one check covers both steps.
  icu::DecimalFormatSymbols dfs(with_system, status);
  if (U_FAILURE(status)) return fail(status, DecimalDataFailure::symbols);

  DecimalFormatData out;
  NumberInputSymbols& s = out.symbols;
  s.decimal = symbol_text(dfs, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
  s.grouping = symbol_text(dfs, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
  s.numbering_system = symbols_system;
  s.digits = *digits;

  // Grouping sizes from the locale's decimal pattern.
  const auto grouping = pattern_grouping(with_system, UNUM_DECIMAL, status);
  if (!grouping) return fail(status);
  s.primary_group = grouping->primary;
  s.secondary_group = grouping->secondary;

  // Sign affixes as the formatter writes them around the digits.
  auto signed_formatter =
      icu::number::NumberFormatter::withLocale(with_system).sign(UNUM_SIGN_ALWAYS).grouping(UNUM_GROUPING_OFF);
  auto minus = probe_affixes(signed_formatter, -1, status);
  auto plus = probe_affixes(signed_formatter, 1, status);
  // A probe can come back empty while status still reads as success, when no digit field was
  // found, so that case needs an error code of its own.
  if (U_FAILURE(status) || !minus || !plus) return fail(U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR);
  s.minus_prefix = std::move(minus->prefix);
  s.minus_suffix = std::move(minus->suffix);
  s.plus_prefix = std::move(plus->prefix);
  s.plus_suffix = std::move(plus->suffix);

  // Copies from the symbols, which must be complete by now; the renderer stays usable after a
  // caller moves the symbols out.
  DecimalRenderer& r = out.renderer;
  r.decimal = s.decimal;
  r.grouping = s.grouping;
  r.digits = s.digits;
  r.primary_group = s.primary_group;
  r.secondary_group = s.secondary_group;
  r.minimum_grouping = minimum_grouping_digits(base);
  out.icu_locale = with_system.getName();
  return DecimalFormatResult{std::move(out), DecimalDataFailure::data, {}};
}

}  // namespace

DecimalFormatResult load_decimal_format(const locale::LocaleId& locale) {
  // A failure of the library that ran out of memory blames no data.
  return icu_memory::use_library([&] { return load_in_library(locale); });
}

}  // namespace velto::i18n::number
