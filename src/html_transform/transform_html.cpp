#include "html_transform/transform_html.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "markup/attributes.h"
#include "markup/html_names.h"
#include "markup/reader.h"
#include "markup/writer.h"

namespace velto::html_transform {
namespace {

using markup::Event;
using markup::EventKind;

struct CapturedTag {
  std::string value;
  bool is_root;  // the added names were root_attributes + all_attributes
};

// Appends the attributes to the tag being written and, when tracking, records
// the tracked attribute's value (the tag's own attributes come first, then
// the appended ones).
void splice_tag_attributes(const TransformSettings& settings, markup::Writer& writer, std::size_t name_len,
                           bool is_root, std::vector<CapturedTag>& captured) {
  if (is_root) {
    for (std::string_view name : settings.root_attributes) writer.append_empty_attribute(name);
  }
  for (std::string_view name : settings.all_attributes) writer.append_empty_attribute(name);
  if (!settings.tracked_attribute) return;
  std::string_view text = writer.open_tag_text();
  // Most tags do not carry the tracked attribute: skip reading them.
  if (text.find(*settings.tracked_attribute, name_len) == std::string_view::npos) return;
  markup::AttributeReader attributes(text, name_len);
  markup::Attribute attribute;
  while (attributes.next(attribute)) {
    if (attribute.name == *settings.tracked_attribute) {
      captured.push_back(CapturedTag{std::string(attribute.value), is_root});
      return;
    }
  }
}

// The tag's text ends in an attribute value without quotes, which a "/"
// written right after it would join.
bool ends_in_unquoted_value(std::string_view text, std::size_t name_len) {
  if (text.size() <= name_len) return false;
  char last = text.back();
  return last != '"' && last != '\'' && last != ' ' && last != '\t' && last != '\n' && last != '\r' &&
         text.find('=', name_len) != std::string_view::npos;
}

std::vector<std::string> added_names(const TransformSettings& settings, bool is_root) {
  std::vector<std::string> names;
  names.reserve((is_root ? settings.root_attributes.size() : 0) + settings.all_attributes.size());
  if (is_root) names.assign(settings.root_attributes.begin(), settings.root_attributes.end());
  names.insert(names.end(), settings.all_attributes.begin(), settings.all_attributes.end());
  return names;
}

std::vector<CapturedAttributes> build_map(const TransformSettings& settings, const std::vector<CapturedTag>& tags) {
  std::vector<CapturedAttributes> map;
  std::unordered_map<std::string_view, std::size_t> index;
  std::vector<bool> is_root;
  // Keys borrow the values in `tags`, which outlive the index.
  for (const CapturedTag& tag : tags) {
    auto [it, inserted] = index.try_emplace(tag.value, map.size());
    if (inserted) {
      map.push_back(CapturedAttributes{tag.value, {}});
      is_root.push_back(tag.is_root);
    } else {
      is_root[it->second] = tag.is_root;
    }
  }
  for (std::size_t i = 0; i < map.size(); ++i) map[i].added = added_names(settings, is_root[i]);
  return map;
}

}  // namespace

TransformResult transform_html(std::string_view html, const TransformSettings& settings) {
  markup::ReaderOptions options;
  options.check_end_names = settings.check_end_names;
  // The end-name check must not wait for void elements to close, yet it
  // still refuses every stray end tag the plain stack refuses. Without the
  // check, void start tags take an end tag off the stack like any other.
  options.html_void_elements = settings.check_end_names;
  options.html_raw_text_elements = true;
  markup::Reader reader(html, options);

  TransformResult result;
  // Each tag grows by at most its added attributes and a few bytes of
  // normalization: room for that, so the buffer of a large page never moves.
  // Every `<` counts as a tag here, also in scripts and text, so the guess is
  // capped: past it the string grows as usual.
  std::size_t per_tag = 4;
  for (std::string_view name : settings.root_attributes) per_tag += name.size() + 4;  // ` name=""`
  for (std::string_view name : settings.all_attributes) per_tag += name.size() + 4;
  const auto tags = static_cast<std::size_t>(std::count(html.begin(), html.end(), '<'));
  const std::size_t cap = html.size() + (std::size_t{1} << 20);
  const std::size_t extra = tags != 0 && per_tag > cap / tags ? cap : std::min(cap, tags * per_tag);
  result.html.reserve(html.size() + extra + 64);
  markup::Writer writer(result.html);
  std::vector<CapturedTag> captured;
  std::int32_t depth = 0;

  for (;;) {
    Event event = reader.next();
    switch (event.kind) {
      case EventKind::Start:
      case EventKind::Empty: {
        bool is_void = event.kind == EventKind::Empty || markup::is_void_element(event.name());
        writer.open_tag(event.text);
        splice_tag_attributes(settings, writer, event.name_len, depth == 0, captured);
        if (is_void) {
          // `<img src=a.png>` must not become `src=a.png/`.
          if (event.kind == EventKind::Start && ends_in_unquoted_value(writer.open_tag_text(), event.name_len))
            writer.write_space();
          writer.close_empty_tag();
        } else {
          writer.close_start_tag();
          if (depth < INT32_MAX) ++depth;
        }
        break;
      }
      case EventKind::End:
        if (markup::is_void_element(event.text)) break;
        writer.write(event);
        if (depth > INT32_MIN) --depth;
        break;
      case EventKind::Eof: result.captured = build_map(settings, captured); return result;
      case EventKind::Error:
        result.html.clear();
        result.error = reader.error();
        return result;
      default: writer.write(event); break;
    }
  }
}

}  // namespace velto::html_transform
