/*
 * Parses the text strictly, canonicalizes the parsed copy, writes it back and compares the result
 * with the input. A parse failure and a mere spelling difference thus end in different error
 * codes, and in both the label comes first in the message.
 */
#include "i18n/locale/check_canonical.h"

#include <string>

#include "i18n/locale/canonicalize.h"
#include "i18n/locale/locale_id.h"
#include "json/quoted_form.h"

namespace velto::i18n::locale {

std::optional<I18nError> check_canonical_locale(std::string_view text, std::string_view label) {
  auto parsed = parse_locale_id(text);
  if (!parsed.locale) {
    std::string message(label);
    message += " contains invalid locale ";
    json::append_quoted_excerpt(message, text);
    message += ": ";
    message += describe(parsed.error);
    return I18nError::make(I18nErrorCode::LocaleInvalid, std::move(message));
  }
  canonicalize_aliases(*parsed.locale);
  const std::string canonical = write_locale_id(*parsed.locale);
  // Case and order count too: "EN-us" parses, is written as "en-US", and is reported as
  // noncanonical.
  if (canonical == text) return std::nullopt;
  std::string message(label);
  message += " must use canonical locale ";
  json::append_quoted_excerpt(message, canonical);
  message += ", got ";
  json::append_quoted_excerpt(message, text);
  return I18nError::make(I18nErrorCode::LocaleNoncanonical, std::move(message));
}

}  // namespace velto::i18n::locale
