/*
 * Produces the finished results of a catalog's message calls: plain text, a JSON document, or a
 * rich document with Slots. The first two pass straight through message resolution. The rich path
 * checks the requested Slot names against the contract, gives each Slot a random marker as its
 * argument value, formats the message like any other, and then splits the text at the markers into
 * segments. The markers are chosen after the caller's arguments are read, since they must not
 * occur in them.
 */
#include "i18n/runtime/resolve_documents.h"

#include <set>
#include <unordered_set>

#include "i18n/runtime/message_resolution.h"
#include "i18n/runtime/rich_segments.h"
#include "json/quoted_form.h"
#include "json/records.h"

namespace velto::i18n::runtime {

namespace {

using NameSet = std::set<std::string, std::less<>>;

std::string names_form(const NameSet& names) {
  return quoted_set_form(names, [](const std::string& name) -> std::string_view { return name; });
}

// A JSON array of strings, repeats counted once; false with the reader's
// error text.
bool read_slot_names(std::string_view text, NameSet& out, std::string& error) {
  json::Reader r(text);
  json::SeqReader seq(r);
  bool ok = seq.begin();
  if (ok) {
    // The loop ends at the end of the array, on an error or on an item that is not a string; the
    // checks after it tell these apart.
    while (seq.next()) {
      std::string name;
      if (!r.read_string(name)) break;
      out.insert(std::move(name));
    }
    ok = seq.finish() && r.finish_document();
  }
  if (!ok || r.failed()) {
    error = r.error().text();
    return false;
  }
  return true;
}

}  // namespace

I18nResult<std::string> format_message(const CompiledCatalogState& state, std::string_view locale,
                                       std::string_view message_id, std::string_view args_json,
                                       const std::optional<std::string_view>& attribute) {
  std::string text;
  if (auto error = format_message_text(state, locale, message_id, args_json, attribute, text)) {
    return std::move(*error);
  }
  return text;
}

I18nResult<std::string> resolve_json(const CompiledCatalogState& state, std::string_view locale,
                                     std::string_view message_id, std::string_view args_json,
                                     const std::optional<std::string_view>& attribute) {
  auto resolved = check_message_arguments(state, locale, message_id, args_json, attribute);
  if (!resolved) return std::move(resolved.error());
  return write_resolution_json(resolved.value());
}

I18nResult<std::string> resolve_rich_json(const CompiledCatalogState& state, std::string_view locale,
                                          std::string_view message_id, std::string_view args_json,
                                          std::string_view slot_names_json,
                                          const std::optional<std::string_view>& attribute,
                                          const RandomSource& random) {
  const std::string output = output_name(message_id, attribute);
  auto found = find_output(state, locale, output);
  if (!found) return std::move(found.error());
  const ManifestEntry& entry = *found.value()->entry;

  // Slots are the contract items of type "Slot". The requested names must equal this set exactly,
  // so a message without Slots needs an empty array.
  NameSet declared;
  for (const auto& [name, type] : entry.contract) {
    if (type == "Slot") declared.insert(name);
  }
  NameSet requested;
  std::string reader_error;
  if (!read_slot_names(slot_names_json, requested, reader_error)) {
    return I18nError::make(I18nErrorCode::SlotNamesJson, "invalid Slot-name set: " + reader_error);
  }
  if (requested != declared) {
    std::string message = "message ";
    json::append_quoted_excerpt(message, output);
    message += " expected Slots ";
    message += names_form(declared);
    message += ", got ";
    message += names_form(requested);
    return I18nError::make(I18nErrorCode::SlotSet, std::move(message));
  }

  ArgumentMap args;
  if (!read_argument_json(args_json, args, reader_error)) return argument_json_error(reader_error);
  // Must run before markers are added: insert_or_assign below would otherwise silently replace the
  // caller's value of the same name.
  for (const auto& arg : args) {
    if (declared.contains(arg.first)) {
      return I18nError::make(I18nErrorCode::SlotArgumentCollision,
                             "Slot names must not also appear in scalar message arguments");
    }
  }

  // A marker must occur neither in the compiled text (windows indexed at
  // load) nor in any argument value, the markers given so far included.
  std::unordered_set<std::string> taken;
  for (const auto& arg : args) add_marker_windows(arg.second.value, taken);
  MarkerMap markers;
  for (const std::string& name : declared) {
    std::optional<std::string> accepted;
    // Only a collision leads to another try, at most kMarkerAttempts per Slot. An error from
    // making the marker ends the call at once.
    for (int attempt = 0; attempt < kMarkerAttempts && !accepted; ++attempt) {
      auto marker = make_slot_marker(name, random);
      if (!marker) return std::move(marker.error());
      if (state.marker_windows.contains(marker.value()) || taken.contains(marker.value())) continue;
      accepted = std::move(marker.value());
    }
    if (!accepted) {
      return I18nError::make(I18nErrorCode::SlotMarkerCollision, "could not create a collision-free Slot marker");
    }
    // Recorded so that the next Slot cannot receive the same marker.
    taken.insert(*accepted);
    // The tag "slot" is what the argument check expects for a contract type "Slot". The text is
    // copied here first, because the next line moves it into `markers`.
    args.insert_or_assign(name, TaggedArg{"slot", *accepted});
    markers.emplace(name, std::move(*accepted));
  }

  // The arguments go to resolution as read (writing them out and reading
  // them back would give the same map).
  std::vector<ArgumentView> views;
  views.reserve(args.size());
  // These views point into `args`, which must not change until resolution returns. Walking the map
  // also gives the name order that resolution relies on.
  for (const auto& [name, arg] : args) views.push_back(ArgumentView{name, arg.type, arg.value});
  auto resolved = resolve_with_arguments(locale, output, *found.value(), views);
  if (!resolved) return std::move(resolved.error());
  // Works on the formatted text, where the markers show the place of each Slot; an error here
  // means the call yields no document, even though formatting succeeded.
  auto segments = check_required_slots(resolved.value().text, markers);
  if (!segments) return std::move(segments.error());
  return write_rich_resolution(segments.value(), resolved.value());
}

}  // namespace velto::i18n::runtime
