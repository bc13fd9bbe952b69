/*
 * Brings UTF-8 text into normalization form NFKC or NFC through ICU. Both entry points hand their
 * ICU instance getter to one shared path, which returns ASCII text directly and runs the rest
 * inside icu_memory::use_lightly. When ICU reports a failure the caller gets the input text back
 * unchanged.
 */
#include "pyast/nfkc.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "icu_memory/light_use.h"

namespace velto::pyast {

namespace {

using Instance = const icu::Normalizer2* (*)(UErrorCode&);

std::string in_form(std::string_view text, Instance instance) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  if (U_FAILURE(status) || normalizer == nullptr) {
    icu_memory::check_status(status);
    return std::string(text);
  }
  icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const bool already = normalizer->isNormalized(source, status);
  icu_memory::check_status(status);
  if (already && U_SUCCESS(status)) return std::string(text);
  // ICU calls do nothing when handed a status that already holds a failure, so an error from the
  // check must be cleared before normalize can run.
  status = U_ZERO_ERROR;
  icu::UnicodeString normalized = normalizer->normalize(source, status);
  if (U_FAILURE(status)) {
    icu_memory::check_status(status);
    return std::string(text);
  }
  std::string out;
  normalized.toUTF8String(out);
  return out;
}

// ASCII text is already in both forms, and costs no use of ICU.
[[gnu::always_inline]] inline std::string normalized(std::string_view text, Instance instance) {
  bool ascii = true;
  for (unsigned char c : text) ascii &= c < 0x80;
  if (ascii) return std::string(text);
  return icu_memory::use_lightly([&] { return in_form(text, instance); });
}

}  // namespace

std::string nfkc(std::string_view text) { return normalized(text, &icu::Normalizer2::getNFKCInstance); }

std::string nfc(std::string_view text) { return normalized(text, &icu::Normalizer2::getNFCInstance); }

}  // namespace velto::pyast
