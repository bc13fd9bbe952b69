#pragma once
// Resolution of one compiled output: manifest lookup by the locale exactly
// as given, typed arguments checked against the output's contract, and
// formatting in the bundle that the manifest entry names.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/runtime/arguments.h"
#include "i18n/runtime/catalog_state.h"
#include "json/quoted_form.h"

namespace velto::i18n::runtime {

// The formatted text and the selection metadata of its manifest entry. The
// metadata views the caller's locale argument and the read-only state.
struct MessageResolution {
  std::string text;
  std::string_view requested_locale;
  std::string_view selected_locale;
  std::string_view owner;
  std::string_view owner_source_locale;
  std::string_view selected_layer;
  std::string_view selected_path;
  bool used_fallback = false;
};

// message_id, or message_id + "." + attribute.
std::string output_name(std::string_view message_id, const std::optional<std::string_view>& attribute);

// The manifest entry of the output for exactly this locale, or
// I18N_OUTPUT_MISSING.
I18nResult<const ResolvedOutput*> find_output(const CompiledCatalogState& state, std::string_view locale,
                                              std::string_view output);

// Reads args_json and resolves. There is no run-time fallback: the manifest
// entry names the bundle, and the message is formatted with that bundle's
// locale data (pt-PT served by the pt bundle gets pt plural rules and
// number symbols). The errors of every step in order:
// I18N_OUTPUT_MISSING, I18N_ARGUMENT_JSON, I18N_ARGUMENT_SET,
// I18N_ARGUMENT_TYPE_UNSUPPORTED, I18N_ARGUMENT_TAG, I18N_ARGUMENT_BIDI,
// I18N_ARGUMENT_PARAGRAPH, I18N_ARGUMENT_VALUE, I18N_ARTIFACT_BUNDLE,
// I18N_ARTIFACT_MESSAGE, I18N_ARTIFACT_VALUE, I18N_FORMAT.
I18nResult<MessageResolution> check_message_arguments(const CompiledCatalogState& state, std::string_view locale,
                                                      std::string_view message_id, std::string_view args_json,
                                                      const std::optional<std::string_view>& attribute);

// The text of check_message_arguments alone, written into `out` (which is
// cleared first, so a caller may reuse one buffer); nullopt on success.
std::optional<I18nError> format_message_text(const CompiledCatalogState& state, std::string_view locale,
                                             std::string_view message_id, std::string_view args_json,
                                             const std::optional<std::string_view>& attribute, std::string& out);

// The argument checks and the formatting of one found output, into `out`
// (cleared first); the arguments sorted by name and unique.
std::optional<I18nError> format_with_arguments(std::string_view output, const ResolvedOutput& found,
                                               std::span<const ArgumentView> args, std::string& out);

// The same with arguments already read, sorted by name and unique (the
// rich path adds its markers).
I18nResult<MessageResolution> resolve_with_arguments(std::string_view locale, std::string_view output,
                                                     const ResolvedOutput& found, std::span<const ArgumentView> args);

// "{"a", "b"}": the quoted name of each item, in the range's (byte) order.
template <class Range, class NameOf>
std::string quoted_set_form(const Range& items, NameOf name_of) {
  std::string out = "{";
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    json::append_quoted_form(out, name_of(item));
  }
  out += '}';
  return out;
}

// I18N_ARGUMENT_JSON, "invalid message args: {reader's text}".
I18nError argument_json_error(std::string_view reader_error);

}  // namespace velto::i18n::runtime
