/*
 * Gives the parser tests a fixed set of English symbols, locales and symbols taken from the locale
 * data, and a one-line text form of a scan. The helpers that take a tag record a test failure when
 * it cannot be used but still return a default value, so the calling test runs on.
 */
#pragma once
// Symbols and locales shared by the parser tests.

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>
#include <vector>

#include "i18n/locale/locale_id.h"
#include "i18n/number/number_format.h"
#include "i18n/number/number_symbols.h"
#include "i18n/parse/temporal_scan.h"

namespace velto::i18n::parse::testing {

// English-like symbols: "." and ",", ASCII signs and digits, groups of 3.
inline number::NumberInputSymbols english_symbols() {
  number::NumberInputSymbols s;
  s.decimal = ".";
  s.grouping = ",";
  s.minus_prefix = "-";
  s.plus_prefix = "+";
  s.numbering_system = "latn";
  // A digit is kept as a string because in other numbering systems it can take more than one byte
  // of UTF-8.
  for (int i = 0; i < 10; ++i) s.digits[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>('0' + i));
  s.primary_group = 3;
  s.secondary_group = 3;
  return s;
}

inline locale::LocaleId parsed_locale(const std::string& tag) {
  auto parsed = locale::parse_locale_id(tag);
  EXPECT_TRUE(parsed.locale.has_value()) << tag;
  return parsed.locale.value_or(locale::LocaleId{});
}

inline number::NumberInputSymbols locale_symbols(const std::string& tag) {
  auto built = number::build_number_formatter(parsed_locale(tag), "p");
  EXPECT_TRUE(built.ok()) << tag;
  return built.ok() ? built.value() : number::NumberInputSymbols{};
}

// A scan as text: "year=2024 month=3 day=5" or "invalid wrong_date_separator".
inline std::string outcome(const Scanned<TemporalFieldMap>& s) {
  if (!s) return std::string(json_name(s.error.severity)) + " " + std::string(s.error.kind);
  std::string out;
  // Fields come out in enum order and not in layout order, so a month-first layout still gives
  // "year=2024 month=3 day=5".
  for (std::uint8_t i = 0; i < kTemporalFieldCount; ++i) {
    const auto& text = s.value->get(static_cast<TemporalField>(i));
    if (!text) continue;
    if (!out.empty()) out += ' ';
    out += std::string(part_name(static_cast<TemporalField>(i))) + "=" + *text;
  }
  return out;
}

// Every locale of the data, as BCP 47 tags.
inline std::vector<std::string> available_tags() {
  std::vector<std::string> tags;
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    char tag[ULOC_FULLNAME_CAPACITY];
    // ICU functions do nothing when handed a status that already holds a failure, so each round
    // needs a fresh one.
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(uloc_getAvailable(i), tag, sizeof tag, true, &status);
    // A locale whose name cannot be turned into a tag is left out, not reported.
    if (U_SUCCESS(status)) tags.emplace_back(tag);
  }
  return tags;
}

}  // namespace velto::i18n::parse::testing
