#pragma once
// The message functions of a compiled catalog's bundle, registered before
// its compiled text is added.

#include <optional>

#include "fluent/bundle.h"
#include "i18n/error/i18n_error.h"
#include "i18n/locale/locale_id.h"
#include "i18n/registry/registry_validation.h"

namespace velto::i18n::runtime {

// Registers VELTO_TEXT, SLOT, NUMBER (with the registry's number profiles
// and the locale's decimal formatter) and VELTO_PLURAL (with the locale's
// cardinal and ordinal rules) in a new bundle, and gives number selects the
// cardinal rules. I18N_PLURAL_DATA when rules cannot be loaded.
std::optional<I18nError> build_runtime_bundles(fluent::FluentBundle& bundle, const locale::LocaleId& locale,
                                               const ValidatedRegistry& formats);

}  // namespace velto::i18n::runtime
