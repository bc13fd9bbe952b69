/*
 * Turns one message request into formatted text or an error, in two layers. The outer functions
 * find the output for the given locale and read the JSON arguments, through one shared helper. The
 * inner ones take arguments already read, compare them with the output's contract, check each
 * value, and format the message in the bundle the manifest entry points to. The catalog state is
 * only read, and the first failing step decides which error comes back. Results may view the
 * caller's locale text and the state, so both must outlive them.
 */
#include "i18n/runtime/message_resolution.h"

#include <array>
#include <forward_list>
#include <vector>

#include "fluent/bidi.h"
#include "fluent/inline_values.h"
#include "i18n/runtime/value_checks.h"
#include "json/quoted_form.h"
#include "json/string_scan.h"

namespace velto::i18n::runtime {

namespace {

template <class Map>
std::string names_set_form(const Map& map) {
  return quoted_set_form(map, [](const auto& item) -> std::string_view { return item.first; });
}

// Puts "$" and the name straight before `what`, so `what` brings its own leading space: count with
// " contains a paragraph boundary" gives "$count contains a paragraph boundary".
I18nError parameter_error(I18nErrorCode code, std::string_view name, std::string_view what) {
  std::string message = "$";
  message += name;
  message += what;
  return I18nError::make(code, std::move(message));
}

// The wire type that the declared type takes; "" for scalar (str, int or
// decimal), nullopt for a type the runtime does not know.
std::optional<std::string_view> accepted_wire_type(std::string_view source_type) {
  // The views returned here are of string literals and stay valid after the call. The empty view
  // for scalar is a real answer, distinct from nullopt, so callers must test for nullopt first.
  if (same_text(source_type, "str")) return "str";
  if (same_text(source_type, "int")) return "int";
  if (same_text(source_type, "Decimal")) return "decimal";
  if (same_text(source_type, "datetime")) return "datetime";
  if (same_text(source_type, "Slot")) return "slot";
  if (same_text(source_type, "scalar")) return "";
  return std::nullopt;
}

// Returns nullopt when the argument passes. The order fixes which error a value with several
// faults gets: declared type, wire tag, bidi controls, paragraph boundary, then the form of the
// value.
std::optional<I18nError> check_argument(std::string_view name, std::string_view source_type, const ArgumentView& arg) {
  const std::optional<std::string_view> wire = accepted_wire_type(source_type);
  if (!wire) {
    std::string message = "unsupported source type ";
    json::append_quoted_excerpt(message, source_type);
    message += " for $";
    message += name;
    return I18nError::make(I18nErrorCode::ArgumentTypeUnsupported, std::move(message));
  }
  // A scalar parameter accepts three tags, so a "datetime" or "slot" argument is refused here even
  // when its text would read as a plain string.
  if (wire->empty()) {
    if (!same_text(arg.type, "str") && !same_text(arg.type, "int") && !same_text(arg.type, "decimal")) {
      return parameter_error(I18nErrorCode::ArgumentTag, name,
                             " expects a safe scalar wire type, got " + json::quoted_excerpt(arg.type));
    }
  } else if (arg.type != *wire) {
    return parameter_error(
        I18nErrorCode::ArgumentTag, name,
        " expects wire type " + json::quoted_excerpt(*wire) + ", got " + json::quoted_excerpt(arg.type));
  }
  // Bidi controls and line breaks lie outside printable ASCII, so a plain ASCII value skips both
  // scans. Other text goes through them, bidi first.
  if (!is_printable_ascii(arg.value)) {
    if (fluent::contains_bidi_control(arg.value)) {
      return parameter_error(I18nErrorCode::ArgumentBidi, name, " contains a prohibited bidi-control character");
    }
    if (contains_paragraph_boundary(arg.value)) {
      return parameter_error(I18nErrorCode::ArgumentParagraph, name, " contains a paragraph boundary");
    }
  }
  // For scalar there is no single declared wire type, so the value is held to the tag it came
  // with: a scalar tagged "int" must have the form of an int.
  if (!has_wire_form(wire->empty() ? arg.type : *wire, arg.value)) {
    return parameter_error(I18nErrorCode::ArgumentValue, name,
                           " has an invalid " + std::string(source_type) + " wire value");
  }
  return std::nullopt;
}

}  // namespace

// An attribute that is present but empty still adds the dot: "home" with "" gives "home.", a
// different output from "home".
std::string output_name(std::string_view message_id, const std::optional<std::string_view>& attribute) {
  std::string out(message_id);
  if (attribute) {
    out += '.';
    out += *attribute;
  }
  return out;
}

I18nError argument_json_error(std::string_view reader_error) {
  return I18nError::make(I18nErrorCode::ArgumentJson, "invalid message args: " + std::string(reader_error));
}

// The pointer leads into the state's own index and is not the caller's to free; it is good for as
// long as the state stays alive and unchanged.
I18nResult<const ResolvedOutput*> find_output(const CompiledCatalogState& state, std::string_view locale,
                                              std::string_view output) {
  if (const ResolvedOutput* found = state.outputs.find(locale, output)) return found;
  std::string message = "no compiled output ";
  json::append_quoted_excerpt(message, output);
  message += " for ";
  json::append_quoted_excerpt(message, locale);
  return I18nError::make(I18nErrorCode::OutputMissing, std::move(message));
}

namespace {

// Looks the output up and reads args_json, then hands both to `then`
// (output name, entry, arguments), whose result it returns.
template <class R, class Then>
R with_read_arguments(const CompiledCatalogState& state, std::string_view locale, std::string_view message_id,
                      std::string_view args_json, const std::optional<std::string_view>& attribute, Then&& then) {
  // Without an attribute the output name is the id itself: no copy.
  std::string with_attribute;
  // Lives in this frame because `output` views it until `then` has returned.
  if (attribute) with_attribute = output_name(message_id, attribute);
  const std::string_view output = attribute ? std::string_view(with_attribute) : message_id;
  // The lookup comes before the arguments are read, so an unknown output is reported even when
  // args_json is malformed too.
  auto found = find_output(state, locale, output);
  // R is built from an error on both failure paths. For format_message_text R is
  // optional<I18nError>, where holding a value means failure; for check_message_arguments it is a
  // result that holds the error.
  if (!found) return R(std::move(found.error()));
  // First try: a fixed array on the stack for up to eight arguments. When the plain reader
  // declines, nothing from this array is used and the general reader below starts again from the
  // whole of args_json.
  std::array<ArgumentView, 8> plain;
  std::size_t count = 0;
  if (read_plain_argument_views(args_json, plain, count)) {
    return then(output, *found.value(), std::span<const ArgumentView>(plain.data(), count));
  }
  std::vector<ArgumentView> args;
  // Growing a forward_list never moves the strings already in it, so views of them hold while more
  // are added. It must outlive the call to `then`.
  std::forward_list<std::string> storage;
  std::string reader_error;
  if (!read_argument_views(args_json, args, storage, reader_error)) return R(argument_json_error(reader_error));
  return then(output, *found.value(), std::span<const ArgumentView>(args));
}

}  // namespace

I18nResult<MessageResolution> check_message_arguments(const CompiledCatalogState& state, std::string_view locale,
                                                      std::string_view message_id, std::string_view args_json,
                                                      const std::optional<std::string_view>& attribute) {
  return with_read_arguments<I18nResult<MessageResolution>>(
      state, locale, message_id, args_json, attribute,
      [&](std::string_view output, const ResolvedOutput& found, std::span<const ArgumentView> args) {
        // The argument views end with the helper, but the result does not keep them: it holds its
        // own text and views of the locale and the state.
        return resolve_with_arguments(locale, output, found, args);
      });
}

std::optional<I18nError> format_message_text(const CompiledCatalogState& state, std::string_view locale,
                                             std::string_view message_id, std::string_view args_json,
                                             const std::optional<std::string_view>& attribute, std::string& out) {
  return with_read_arguments<std::optional<I18nError>>(
      state, locale, message_id, args_json, attribute,
      [&](std::string_view output, const ResolvedOutput& found, std::span<const ArgumentView> args) {
        return format_with_arguments(output, found, args, out);
      });
}

I18nResult<MessageResolution> resolve_with_arguments(std::string_view locale, std::string_view output,
                                                     const ResolvedOutput& found, std::span<const ArgumentView> args) {
  MessageResolution out;
  // Formatting runs first, so a failed call returns before any selection metadata is filled in.
  if (auto error = format_with_arguments(output, found, args, out.text)) return std::move(*error);
  const ManifestEntry& entry = *found.entry;
  out.requested_locale = locale;
  out.selected_locale = entry.bundle_locale;
  out.owner = entry.definition->owner;
  out.owner_source_locale = entry.definition->owner_source_locale;
  out.selected_layer = entry.selected_layer;
  out.selected_path = entry.selected_path;
  // Compares the locale texts exactly: a request for pt-PT served by the pt bundle gives true, and
  // pt served by pt gives false.
  out.used_fallback = entry.bundle_locale != locale;
  return out;
}

std::optional<I18nError> format_with_arguments(std::string_view output, const ResolvedOutput& found,
                                               std::span<const ArgumentView> args, std::string& out) {
  const ManifestEntry& entry = *found.entry;
  // Contract and arguments are walked side by side, which works because both are in name order
  // without repeats. With the contract {count, name}, arguments {count, title} pass the size test
  // and fail at the second pair. Unsorted arguments would be refused even if the names matched.
  bool same = entry.contract.size() == args.size();
  if (same) {
    auto arg = args.begin();
    for (const auto& item : entry.contract) {
      const std::string_view name = (arg++)->name;
      if (item.first.size() != name.size() || !json::same_bytes(item.first.data(), name.data(), name.size())) {
        same = false;
        break;
      }
    }
  }
  if (!same) {
    std::string message = "message ";
    json::append_quoted_excerpt(message, output);
    message += " expected args ";
    message += names_set_form(entry.contract);
    message += ", got ";
    message += quoted_set_form(args, [](const ArgumentView& a) { return a.name; });
    return I18nError::make(I18nErrorCode::ArgumentSet, std::move(message));
  }
  fluent::InlineValues<fluent::FluentArgument, 8> fluent_args(args.size());
  for (const auto& [name, source_type] : entry.contract) {
    // The number of values pushed so far is the index of the current contract item. The name check
    // above has shown that args holds the same name at that index, so the access stays in range.
    const ArgumentView& arg = args[fluent_args.size()];
    if (auto error = check_argument(name, source_type, arg)) return error;
    // Only the name and the text go on to the formatter; the wire tag has served its purpose in
    // check_argument. The value is borrowed, so `args` must stay alive until formatting is done.
    fluent_args.push_back(fluent::FluentArgument{name, fluent::FluentValue::borrowed(arg.value)});
  }

  // The loader guarantees these three; they stay as checks all the same.
  if (!found.bundle) return I18nError::make(I18nErrorCode::ArtifactBundle, "manifest points to a missing bundle");
  const fluent::Message* message = found.bundle->message_at(found.message);
  if (!message) return I18nError::make(I18nErrorCode::ArtifactMessage, "manifest points to a missing message");
  if (!message->value) return I18nError::make(I18nErrorCode::ArtifactValue, "linked internal message has no value");

  std::vector<std::string> errors;
  found.bundle->format_pattern_into(*message->value, fluent_args.items(), errors, out);
  if (!errors.empty()) {
    // Formatting may have written part of the text before or after an error, so the buffer is
    // emptied and the caller gets the error list alone.
    out.clear();
    return I18nError::make(I18nErrorCode::Format, "message format failed: " + fluent::describe_error_list(errors));
  }
  return std::nullopt;
}

}  // namespace velto::i18n::runtime
