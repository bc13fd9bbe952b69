/*
 * Cuts a formatted message at the markers that stand for its Slots, and writes resolved messages
 * as JSON. check_required_slots turns the text into ordered segments and fails when a Slot from
 * the map never turned up. write_rich_resolution takes such segments, while write_resolution_json
 * takes a message whose text is whole. Both documents end with the same block of selection
 * members.
 */
#include "i18n/runtime/rich_segments.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "i18n/runtime/message_functions.h"
#include "i18n/runtime/slot_marker.h"
#include "json/writer.h"

namespace velto::i18n::runtime {

namespace {

// Adds members to an object the caller has already opened and will close, so both documents carry
// them in the same order.
void write_selection(json::Writer& w, const MessageResolution& r) {
  w.plain_key("requested_locale");
  w.string(r.requested_locale);
  w.plain_key("selected_locale");
  w.string(r.selected_locale);
  w.plain_key("owner");
  w.string(r.owner);
  w.plain_key("owner_source_locale");
  w.string(r.owner_source_locale);
  w.plain_key("selected_layer");
  w.string(r.selected_layer);
  w.plain_key("selected_path");
  w.string(r.selected_path);
  w.plain_key("used_fallback");
  w.boolean(r.used_fallback);
}

}  // namespace

I18nResult<std::vector<RichSegment>> check_required_slots(std::string_view text, const MarkerMap& markers) {
  // Markers made for a call all have one size and are looked up by hash;
  // others are compared one by one in name order.
  std::vector<std::pair<std::string_view, std::string_view>> entries;  // marker, name
  std::unordered_map<std::string_view, std::size_t> by_marker;
  bool uniform = true;
  for (const auto& [name, marker] : markers) {
    uniform = uniform && marker.size() == kSlotMarkerSize;
    // On equal markers emplace keeps the first index, so the later name would count as missing.
    by_marker.emplace(marker, entries.size());
    entries.emplace_back(marker, name);
  }
  std::vector<std::size_t> counts(entries.size(), 0);
  auto match_at = [&](std::size_t at) -> std::optional<std::size_t> {
    if (uniform) {
      // at lies inside the text, so the subtraction cannot wrap; a tail shorter than a marker
      // cannot match.
      if (text.size() - at < kSlotMarkerSize) return std::nullopt;
      const auto hit = by_marker.find(text.substr(at, kSlotMarkerSize));
      if (hit == by_marker.end()) return std::nullopt;
      return hit->second;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (text.substr(at).starts_with(entries[i].first)) return i;
    }
    return std::nullopt;
  };

  std::vector<RichSegment> segments;
  std::size_t text_start = 0;
  std::size_t at = entries.empty() ? std::string_view::npos : text.find(kSlotMarkerPrefix);
  while (at != std::string_view::npos) {
    const std::optional<std::size_t> hit = match_at(at);
    if (!hit) {
      // A prefix without a known marker stays ordinary text: text_start does not move, so the next
      // text segment takes it in.
      at = text.find(kSlotMarkerPrefix, at + 1);
      continue;
    }
    // Adjacent markers leave no empty text segment between them.
    if (at > text_start) {
      segments.push_back({RichSegment::Kind::text, std::string(text.substr(text_start, at - text_start))});
    }
    segments.push_back({RichSegment::Kind::slot, std::string(entries[*hit].second)});
    ++counts[*hit];
    // Resume behind the whole marker: one found at 5 and 112 bytes long puts the next text at 117.
    text_start = at + entries[*hit].first.size();
    at = text.find(kSlotMarkerPrefix, text_start);
  }
  if (text_start < text.size()) segments.push_back({RichSegment::Kind::text, std::string(text.substr(text_start))});

  // entries follows the map's name order, so the first zero count belongs to the smallest missing
  // name. A Slot may occur more than once.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (counts[i] == 0) {
      return I18nError::make(I18nErrorCode::RequiredSlotMissing,
                             "resolved rich message omitted required Slot $" + std::string(entries[i].second));
    }
  }
  return segments;
}

std::string write_rich_resolution(const std::vector<RichSegment>& segments, const MessageResolution& resolution) {
  json::Writer w(256);
  w.begin_object();
  w.plain_key("segments");
  w.begin_array();
  for (const RichSegment& segment : segments) {
    w.begin_object();
    w.plain_key("type");
    if (segment.kind == RichSegment::Kind::text) {
      w.plain_string("text");
      w.plain_key("value");
    } else {
      w.plain_string("slot");
      w.plain_key("name");
    }
    w.string(segment.content);
    w.end_object();
  }
  w.end_array();
  write_selection(w, resolution);
  w.end_object();
  return w.take();
}

std::string write_resolution_json(const MessageResolution& resolution) {
  json::Writer w(128 + resolution.text.size());
  w.begin_object();
  w.plain_key("text");
  w.string(resolution.text);
  write_selection(w, resolution);
  w.end_object();
  return w.take();
}

}  // namespace velto::i18n::runtime
