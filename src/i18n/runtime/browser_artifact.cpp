/*
 * Cuts a loaded catalog down to the outputs a browser asks for and writes them as one JSON
 * document with its own revision. Requested output ids and message names are merged into one
 * sorted set, which is then split by bundle locale into the internal ids each bundle must keep.
 * The entry table and the reduced bundles are written once each and spliced into both the hashed
 * input and the document. Since the selection is sorted, the order of names in the request doesn't
 * show in the result.
 */
#include "i18n/runtime/browser_artifact.h"

#include <map>
#include <set>

#include "crypto/sha256.h"
#include "i18n/artifact/browser_bundle.h"
#include "json/reader.h"
#include "json/records.h"
#include "json/writer.h"

namespace velto::i18n {
namespace {

// The position is the index that read_browser_artifact_request receives: 0 fills the outputs, any
// other the messages. Reordering the table means changing that test as well.
constexpr json::Field kRequestFields[] = {{"outputs", false}, {"messages", false}};

I18nError fail(I18nErrorCode code, std::string message) { return I18nError::make(code, std::move(message)); }

std::string two_part(std::string_view a, std::string_view b, std::string_view c, std::string_view d = {},
                     std::string_view e = {}) {
  std::string out(a);
  out += b;
  out += c;
  out += d;
  out += e;
  return out;
}

// Writes just what a client needs to find and call a message. The definition, selected layer and
// selected path of an entry stay out of the document.
void write_messages(json::Writer& out, const std::map<std::string, const ManifestEntry*, std::less<>>& messages) {
  out.begin_object();
  for (const auto& [id, entry] : messages) {
    out.key(id);
    out.begin_object();
    out.plain_key("bundle_locale");
    out.string(entry->bundle_locale);
    out.plain_key("internal_id");
    out.string(entry->internal_id);
    out.plain_key("contract");
    out.begin_object();
    for (const auto& [name, type] : entry->contract) {
      out.key(name);
      out.string(type);
    }
    out.end_object();
    out.end_object();
  }
  out.end_object();
}

}  // namespace

bool read_browser_artifact_request(std::string_view text, BrowserArtifactRequest& out, json::ReadError& error) {
  json::Reader r(text);
  // The end of the document is checked only after a good record, so the error kept is the first
  // one. On failure `out` may already hold part of the request.
  const bool ok = json::read_record(
                      r, "BrowserArtifactRequest", kRequestFields,
                      [&](std::size_t f) { return json::read_string_list(r, f == 0 ? out.outputs : out.messages); }) &&
                  r.finish_document();
  if (!ok) error = r.take_error();
  return ok;
}

std::vector<std::string_view> message_output_ids(const LocaleManifest& outputs, std::string_view name) {
  std::vector<std::string_view> ids;
  if (const auto own = outputs.find(name); own != outputs.end()) ids.push_back(own->first);
  std::string prefix(name);
  prefix += '.';
  // The dot keeps other names out: for "cart", the prefix "cart." accepts "cart.title" but not
  // "cart2". The message's own output needs a separate search, as "cart-total" sorts between
  // "cart" and "cart.title" and would break a single run.
  for (auto it = outputs.lower_bound(prefix); it != outputs.end() && it->first.starts_with(prefix); ++it) {
    ids.push_back(it->first);
  }
  return ids;
}

I18nResult<std::string> build_browser_artifact(const runtime::CompiledCatalogState& state, std::string_view locale,
                                               std::string_view request_json) {
  BrowserArtifactRequest request;
  json::ReadError read_error;
  if (!read_browser_artifact_request(request_json, request, read_error)) {
    return fail(I18nErrorCode::BrowserRequestJson, "invalid browser artifact request: " + read_error.text());
  }
  // An exact match, with no fallback to a parent locale at this point.
  const auto manifest = state.manifest.find(locale);
  if (manifest == state.manifest.end()) {
    return fail(I18nErrorCode::BrowserLocale, two_part("browser artifact locale ", locale, " is not compiled"));
  }
  const LocaleManifest& outputs = manifest->second;

  std::set<std::string, std::less<>> selected;
  for (const std::string& output : request.outputs) {
    if (output.empty() || !selected.insert(output).second) {
      return fail(I18nErrorCode::BrowserOutput, two_part("browser output ", output, " is empty or repeated"));
    }
  }
  // Kept apart from `selected`, so that a message name given twice is refused while one that
  // overlaps a requested output is not.
  std::set<std::string_view> seen_messages;
  for (const std::string& name : request.messages) {
    if (name.empty() || !seen_messages.insert(name).second) {
      return fail(I18nErrorCode::BrowserMessage, two_part("browser message ", name, " is empty or repeated"));
    }
    const std::vector<std::string_view> ids = message_output_ids(outputs, name);
    if (ids.empty()) {
      return fail(I18nErrorCode::BrowserMessage, two_part("unknown browser message ", name, " for locale ", locale));
    }
    // Duplicates are merged silently here: asking for output "cart.title" and message "cart"
    // selects "cart.title" once.
    for (const std::string_view id : ids) selected.emplace(id);
  }

  std::map<std::string, InternalIds, std::less<>> partition;
  std::map<std::string, const ManifestEntry*, std::less<>> messages;
  for (const std::string& id : selected) {
    const auto entry = outputs.find(id);
    // Can fail just for ids from the request's output list, since those found through a message
    // name were read from this same manifest.
    if (entry == outputs.end()) {
      return fail(I18nErrorCode::BrowserOutput, two_part("unknown browser output ", id, " for locale ", locale));
    }
    // Groups by the locale whose bundle holds the message, which may differ from the requested
    // one, so one artifact can carry several bundles.
    partition[entry->second.bundle_locale.str()].insert(entry->second.internal_id.str());
    messages.emplace(id, &entry->second);
  }

  // An empty request is no error: with nothing selected, both the messages and the bundles come
  // out as empty objects.
  json::Writer bundles;
  bundles.begin_object();
  for (const auto& [bundle_locale, ids] : partition) {
    const auto found = state.artifacts.find(bundle_locale);
    if (found == state.artifacts.end()) return missing_bundle_error(bundle_locale);
    I18nResult<std::string> text = build_browser_bundle(found->second.text(), ids);
    if (!text) return std::move(text.error());
    bundles.key(bundle_locale);
    bundles.string(text.value());
  }
  bundles.end_object();
  json::Writer messages_writer;
  write_messages(messages_writer, messages);

  // Both the revision input and the document write these values alike.
  const auto write_values = [&](json::Writer& out) {
    out.u64(1);
    out.plain_string(kBrowserRuntime);
    out.string(state.revision);
    out.string(state.formats_revision);
    out.string(locale);
    out.raw(messages_writer.text());
    out.raw(bundles.text());
  };
  json::Writer input;
  // The hashed input is an array without keys, so position alone tells the values apart. Changing
  // their order or number changes the revision of every artifact.
  input.begin_array();
  write_values(input);
  input.end_array();
  const std::string revision = crypto::sha256_hex(input.text());

  json::Writer out(input.text().size() + 160);
  out.begin_object();
  out.plain_key("schema_version");
  out.u64(1);
  out.plain_key("runtime");
  out.plain_string(kBrowserRuntime);
  out.plain_key("catalog_revision");
  out.string(state.revision);
  out.plain_key("formats_revision");
  out.string(state.formats_revision);
  out.plain_key("requested_locale");
  out.string(locale);
  out.plain_key("messages");
  out.raw(messages_writer.text());
  out.plain_key("bundles");
  out.raw(bundles.text());
  // Stands outside the hashed input, as it is the hash of the other values.
  out.plain_key("revision");
  out.string(revision);
  out.end_object();
  return out.take();
}

}  // namespace velto::i18n
