#pragma once
// The message methods of a compiled catalog, below the Python layer:
// format, resolve_json and resolve_rich_json.

#include <optional>
#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/runtime/catalog_state.h"
#include "i18n/runtime/slot_marker.h"

namespace velto::i18n::runtime {

// The resolved text alone.
I18nResult<std::string> format_message(const CompiledCatalogState& state, std::string_view locale,
                                       std::string_view message_id, std::string_view args_json,
                                       const std::optional<std::string_view>& attribute);

// {"text":…,"requested_locale":…,"selected_locale":…,"owner":…,
// "owner_source_locale":…,"selected_layer":…,"selected_path":…,"used_fallback":…}
I18nResult<std::string> resolve_json(const CompiledCatalogState& state, std::string_view locale,
                                     std::string_view message_id, std::string_view args_json,
                                     const std::optional<std::string_view>& attribute);

// The rich document: the message's Slots (named in slot_names_json, a JSON
// array of strings) travel as fresh markers and come back as Slot segments.
// The markers never reach the caller, so equal calls give equal documents.
I18nResult<std::string> resolve_rich_json(const CompiledCatalogState& state, std::string_view locale,
                                          std::string_view message_id, std::string_view args_json,
                                          std::string_view slot_names_json,
                                          const std::optional<std::string_view>& attribute,
                                          const RandomSource& random = os_random_bytes);

// Attempts at a collision-free marker for one Slot.
inline constexpr int kMarkerAttempts = 32;

}  // namespace velto::i18n::runtime
