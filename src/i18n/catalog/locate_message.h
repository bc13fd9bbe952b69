#pragma once

#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

// A new error located at the definition of message `id` in `catalog`, with
// message_id set: from definition_ranges when the id is there, else from the
// first line that starts with the id, optional spaces/tabs and "="; else
// from 0 to the id's length.
I18nError locate_message_diagnostic(I18nErrorCode code, std::string message, const CatalogSpec& catalog,
                                    std::string_view id);

}  // namespace velto::i18n
