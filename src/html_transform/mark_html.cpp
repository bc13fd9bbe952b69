/*
 * Turns the offsets found by mark_layout into owned strings, copying the input piece by piece and
 * putting the root attribute text in at each splice offset.
 */
#include "html_transform/mark_html.h"

#include "html_transform/mark_layout.h"

namespace velto::html_transform {

MarkResult mark_html(std::string_view html, std::span<const std::string_view> root_attributes,
                     std::string_view placeholder_attr) {
  // Each name brings its own leading space, so names `a` and `b` give ` a="" b=""`, which can
  // follow a tag name or an attribute directly.
  std::string root_text;
  for (std::string_view name : root_attributes) {
    root_text.push_back(' ');
    root_text.append(name).append("=\"\"");
  }
  MarkLayout layout = mark_layout(html, placeholder_attr);

  MarkResult result;
  // Shared by all assemble calls and only moves forward, so pieces must be built in input order.
  std::size_t next_splice = 0;
  auto assemble = [&](std::size_t begin, std::size_t end, std::string& out) {
    for_each_piece(
        layout, next_splice, begin, end,
        [&](std::size_t from, std::size_t to) { out.append(html.data() + from, to - from); },
        [&] { out.append(root_text); });
  };
  std::size_t segment_begin = 0;
  for (const PlaceholderSpan& span : layout.placeholders) {
    std::string segment;
    assemble(segment_begin, span.begin, segment);
    result.segments.push_back(std::move(segment));
    MarkedPlaceholder placeholder;
    placeholder.id.assign(html.substr(span.id_begin, span.id_end - span.id_begin));
    assemble(span.begin, span.end, placeholder.placeholder_html);
    if (span.at_root) placeholder.added_attributes.assign(root_attributes.begin(), root_attributes.end());
    result.placeholders.push_back(std::move(placeholder));
    segment_begin = span.end;
  }
  std::string last;
  // Has room for one splice; with more, the string grows as it is appended to.
  last.reserve(html.size() - segment_begin + root_text.size());
  assemble(segment_begin, html.size(), last);
  result.segments.push_back(std::move(last));
  return result;
}

}  // namespace velto::html_transform
