#pragma once

#include <optional>
#include <string_view>

#include "i18n/error/i18n_error.h"

namespace velto::i18n::locale {

// Nothing when `text` parses strictly and equals its canonical text byte
// for byte. Otherwise I18N_LOCALE_INVALID ("{label} contains invalid locale
// {text}: {reason}") or I18N_LOCALE_NONCANONICAL ("{label} must use
// canonical locale {canonical}, got {text}"). `label` names where the
// locale came from (e.g. "active_locales") and stands unquoted.
std::optional<I18nError> check_canonical_locale(std::string_view text, std::string_view label);

}  // namespace velto::i18n::locale
