// A compiled bundle cut down, for the browser, to the internal messages
// that a set of ids reaches through message references. Kept messages keep
// their bytes and their order; nothing is written back out.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "i18n/artifact/compile_result.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

using InternalIds = std::set<std::string, std::less<>>;

// I18N_BROWSER_BUNDLE when the bundle is missing, does not parse, holds
// anything but messages, or the closure reaches an id it does not define.
I18nResult<std::string> build_browser_bundle(const ArtifactTexts& artifacts, std::string_view bundle_locale,
                                             const InternalIds& ids);
// The same on the bundle's text, found by the caller.
I18nResult<std::string> build_browser_bundle(std::string_view text, const InternalIds& ids);

I18nError missing_bundle_error(std::string_view bundle_locale);

}  // namespace velto::i18n
