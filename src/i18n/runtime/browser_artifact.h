// The browser artifact: chosen outputs of one compiled locale, with the
// bundles cut down to what they reach, for a client-side Fluent runtime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/error/i18n_error.h"
#include "i18n/runtime/catalog_state.h"
#include "json/error.h"

namespace velto::i18n {

inline constexpr std::string_view kBrowserRuntime = "@fluent/bundle@0.19.1";

struct BrowserArtifactRequest {
  std::vector<std::string> outputs;
  std::vector<std::string> messages;
};

// Object {outputs?, messages?} (no other key) or an array of at most the
// two lists; only white space may follow.
bool read_browser_artifact_request(std::string_view text, BrowserArtifactRequest& out, json::ReadError& error);

// The message's own output and its attribute outputs ("name" and
// "name.*"), ascending, found by binary search.
std::vector<std::string_view> message_output_ids(const LocaleManifest& outputs, std::string_view name);

// The document, or the first of I18N_BROWSER_REQUEST_JSON,
// I18N_BROWSER_LOCALE, I18N_BROWSER_OUTPUT, I18N_BROWSER_MESSAGE and
// I18N_BROWSER_BUNDLE. Reads the state only.
I18nResult<std::string> build_browser_artifact(const runtime::CompiledCatalogState& state, std::string_view locale,
                                               std::string_view request_json);

}  // namespace velto::i18n
