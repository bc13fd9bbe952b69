#include "html_transform/mark_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "markup/html_names.h"
#include "markup/scan.h"
#include "text/ascii.h"

namespace velto::html_transform {
namespace {

using markup::find_char;
using markup::starts_with_at;
constexpr std::size_t npos = std::string_view::npos;

// Byte classes of the tag scanner, one table lookup per byte.
enum : std::uint8_t { kSpace = 1, kSlash = 2, kGt = 4, kEq = 8 };

constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) table[c] = kSpace;
  table['/'] = kSlash;
  table['>'] = kGt;
  table['='] = kEq;
  return table;
}();

bool has_class(char c, std::uint8_t classes) {
  return (kClass[static_cast<unsigned char>(c)] & classes) != 0;
}

bool is_space(char c) { return has_class(c, kSpace); }

// First index at or after `i` whose byte is in `classes`, or `n`.
std::size_t skip_until(std::string_view s, std::size_t i, std::uint8_t classes) {
  const std::size_t n = s.size();
  while (i < n && !has_class(s[i], classes)) ++i;
  return i;
}

std::size_t skip_spaces(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  while (i < n && is_space(s[i])) ++i;
  return i;
}

// Depth saturates instead of overflowing on absurd inputs.
void depth_up(std::int32_t& depth) {
  if (depth < INT32_MAX) ++depth;
}
void depth_down(std::int32_t& depth) {
  if (depth > INT32_MIN) --depth;
}

// First `c` at or after `from`, or npos. Attribute values and end tag
// names are short: a few bytes by hand beat the call into memchr.
std::size_t find_near(std::string_view s, char c, std::size_t from) {
  const std::size_t near_end = std::min(s.size(), from + 16);
  for (std::size_t i = from; i < near_end; ++i) {
    if (s[i] == c) return i;
  }
  return find_char(s, c, near_end);
}

// End of a construct: after `close` found at or after `from`, else the end.
std::size_t end_after(std::string_view html, std::string_view close, std::size_t from) {
  std::size_t at = html.find(close, from);
  return at == npos ? html.size() : at + close.size();
}

struct StartTag {
  std::string_view name;
  std::size_t splice = 0;  // where the splice text goes
  std::size_t end = 0;     // just past the tag
  bool self_closing = false;
  bool closed_by_gt = false;
  bool has_placeholder_attr = false;
  std::string_view placeholder_value;  // a view into the input, also when empty
};

StartTag read_start_tag(std::string_view html, std::size_t lt, std::string_view placeholder_attr) {
  const std::size_t n = html.size();
  StartTag tag;
  std::size_t i = skip_until(html, lt + 1, kSpace | kSlash | kGt);
  tag.name = html.substr(lt + 1, i - lt - 1);
  tag.splice = i;
  tag.end = n;
  while (true) {
    i = skip_spaces(html, i);
    if (i >= n) break;
    char c = html[i];
    if (c == '/') {
      if (i + 1 < n && html[i + 1] == '>') {
        tag.self_closing = true;
        tag.end = i + 2;
        break;
      }
      ++i;
      continue;
    }
    if (c == '>') {
      tag.closed_by_gt = true;
      tag.end = i + 1;
      break;
    }
    // An attribute; its name is empty when it starts with `=`.
    std::size_t name_begin = i;
    i = skip_until(html, i, kSpace | kSlash | kEq | kGt);
    std::string_view name = html.substr(name_begin, i - name_begin);
    std::size_t attr_end = i;
    std::string_view value = html.substr(i, 0);  // empty, but placed: callers take offsets
    std::size_t j = skip_spaces(html, i);
    if (j < n && html[j] == '=') {
      j = skip_spaces(html, j + 1);
      if (j >= n) {
        attr_end = n;
      } else if (html[j] == '"' || html[j] == '\'') {
        std::size_t close = find_near(html, html[j], j + 1);
        if (close == npos) {
          value = html.substr(j + 1);
          attr_end = n;
        } else {
          value = html.substr(j + 1, close - j - 1);
          attr_end = close + 1;
        }
      } else {
        std::size_t k = skip_until(html, j, kSpace | kGt);
        value = html.substr(j, k - j);
        attr_end = k;
      }
      i = attr_end;
    }
    tag.splice = attr_end;
    if (ascii::iequals(name, placeholder_attr)) {
      tag.has_placeholder_attr = true;
      tag.placeholder_value = value;
    }
  }
  return tag;
}

// End of `</template>` (optional space inside) right after optional space
// at `from`, or npos.
std::size_t placeholder_end(std::string_view html, std::size_t from) {
  const std::size_t n = html.size();
  std::size_t i = from;
  while (i < n && is_space(html[i])) ++i;
  if (!starts_with_at(html, i, "</")) return npos;
  i += 2;
  if (n - i < 8 || !ascii::iequals(html.substr(i, 8), "template")) return npos;
  i += 8;
  while (i < n && is_space(html[i])) ++i;
  if (i >= n || html[i] != '>') return npos;
  return i + 1;
}

// End of a raw-text element's body and end tag that start at `from`.
std::size_t raw_text_end(std::string_view html, std::size_t from, std::string_view name) {
  std::size_t at = markup::find_raw_text_close(html, from, name);
  if (at == npos) return html.size();
  std::size_t gt = find_char(html, '>', at + 2 + name.size());
  return gt == npos ? html.size() : gt + 1;
}

}  // namespace

MarkLayout mark_layout(std::string_view html, std::string_view placeholder_attr) {
  MarkLayout layout;
  std::int32_t depth = 0;
  const std::size_t n = html.size();
  std::size_t pos = 0;

  while (pos < n) {
    // Text between tags is mostly short: look a few bytes ahead before
    // calling memchr.
    std::size_t lt = pos;
    std::size_t near_end = std::min(n, pos + 16);
    while (lt < near_end && html[lt] != '<') ++lt;
    if (lt == near_end) lt = find_char(html, '<', lt);
    if (lt == npos) break;
    char next = lt + 1 < n ? html[lt + 1] : '\0';

    if (next == '!') {
      if (starts_with_at(html, lt, "<!--")) {
        pos = end_after(html, "-->", lt + 4);
      } else if (starts_with_at(html, lt, "<![CDATA[")) {
        pos = end_after(html, "]]>", lt + 9);
      } else {
        pos = end_after(html, ">", lt + 1);
      }
    } else if (next == '?') {
      pos = end_after(html, ">", lt + 1);
    } else if (next == '/') {
      std::size_t name_end = skip_until(html, lt + 2, kSpace | kGt);
      std::size_t gt = find_near(html, '>', name_end);
      pos = gt == npos ? n : gt + 1;
      if (!markup::is_void_element(html.substr(lt + 2, name_end - lt - 2))) depth_down(depth);
    } else if (ascii::is_letter(next)) {
      StartTag tag = read_start_tag(html, lt, placeholder_attr);
      if (depth == 0) layout.splices.push_back(tag.splice);
      if (tag.closed_by_gt && tag.has_placeholder_attr && ascii::iequals(tag.name, "template")) {
        std::size_t ph_end = placeholder_end(html, tag.end);
        if (ph_end != npos) {
          std::size_t id_begin = static_cast<std::size_t>(tag.placeholder_value.data() - html.data());
          layout.placeholders.push_back(PlaceholderSpan{
              lt, ph_end, id_begin, id_begin + tag.placeholder_value.size(), depth == 0});
          pos = ph_end;
          continue;
        }
      }
      pos = tag.end;
      if (tag.self_closing) continue;
      if (tag.name.size() >= 16) {
        depth_up(depth);
      } else if (markup::is_void_element(tag.name)) {
        // no end tag to wait for
      } else if (markup::is_raw_text_element(tag.name)) {
        pos = raw_text_end(html, tag.end, tag.name);
      } else {
        depth_up(depth);
      }
    } else {
      pos = lt + 1;  // a lone `<` is text
    }
  }
  return layout;
}

}  // namespace velto::html_transform
