#include "html_transform/mark_layout.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "html_transform/byte_stops.h"
#include "html_transform/delimiter_index.h"
#include "markup/html_names.h"
#include "markup/scan.h"
#include "text/ascii.h"

namespace velto::html_transform {
namespace {

constexpr std::uint8_t kNameStops = kStopSpace | kStopSlash | kStopGt;
constexpr std::uint8_t kAttributeNameStops = kStopSpace | kStopSlash | kStopEq | kStopGt;
constexpr std::uint8_t kUnquotedValueStops = kStopSpace | kStopGt;

// Depth saturates instead of overflowing on absurd inputs.
void depth_up(std::int32_t& depth) {
  if (depth < INT32_MAX) ++depth;
}
void depth_down(std::int32_t& depth) {
  if (depth > INT32_MIN) --depth;
}

std::string_view view(const char* from, const char* to) {
  return std::string_view(from, static_cast<std::size_t>(to - from));
}

// End of a construct: after `close` found at or after `from`, else the end.
const char* end_after(std::string_view html, std::string_view close, const char* from) {
  std::size_t at = html.find(close, static_cast<std::size_t>(from - html.data()));
  return at == std::string_view::npos ? html.data() + html.size() : html.data() + at + close.size();
}

struct StartTag {
  std::string_view name;
  const char* splice = nullptr;  // where the splice text goes
  const char* end = nullptr;     // just past the tag
  bool self_closing = false;
  bool closed_by_gt = false;
  bool has_placeholder_attr = false;
  std::string_view placeholder_value;  // a view into the input, also when empty
};

// Reads the start tag at `lt`. Attribute names are compared with
// `placeholder_attr` only for `template` tags, the only ones that can be
// placeholders.
StartTag read_start_tag(const char* lt, const char* e, std::string_view placeholder_attr) {
  StartTag tag;
  const char* i = find_stop<kNameStops>(lt + 1, e);
  tag.name = view(lt + 1, i);
  const bool may_be_placeholder = ascii::iequals(tag.name, "template");
  tag.splice = i;
  tag.end = e;
  while (true) {
    i = skip_space(i, e);
    if (i >= e) break;
    const char c = *i;
    if (c == '/') {
      if (i + 1 < e && i[1] == '>') {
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
    const char* name_begin = i;
    i = find_stop<kAttributeNameStops>(i, e);
    const std::string_view name = view(name_begin, i);
    const char* attr_end = i;
    std::string_view value = view(i, i);  // empty, but placed: callers take offsets
    const char* j = skip_space(i, e);
    if (j < e && *j == '=') {
      j = skip_space(j + 1, e);
      if (j >= e) {
        attr_end = e;
      } else if (*j == '"' || *j == '\'') {
        const char* close = find_byte(j + 1, e, *j);
        value = view(j + 1, close);
        attr_end = close == e ? e : close + 1;
      } else {
        const char* k = find_stop<kUnquotedValueStops>(j, e);
        value = view(j, k);
        attr_end = k;
      }
      i = attr_end;
    }
    tag.splice = attr_end;
    if (may_be_placeholder && ascii::iequals(name, placeholder_attr)) {
      tag.has_placeholder_attr = true;
      tag.placeholder_value = value;
    }
  }
  return tag;
}

// End of `</template>` (optional space inside) right after optional space
// at `from`, or nullptr.
const char* placeholder_end(const char* from, const char* e) {
  const char* i = skip_space(from, e);
  if (e - i < 10 || i[0] != '<' || i[1] != '/' || !ascii::iequals(view(i + 2, i + 10), "template")) {
    return nullptr;
  }
  i = skip_space(i + 10, e);
  if (i >= e || *i != '>') return nullptr;
  return i + 1;
}

// End of a raw-text element's body and end tag that start at `from`.
const char* raw_text_end(std::string_view html, const char* from, std::string_view name) {
  const char* e = html.data() + html.size();
  std::size_t at = markup::find_raw_text_close(html, static_cast<std::size_t>(from - html.data()), name);
  if (at == std::string_view::npos) return e;
  const char* gt = find_byte(html.data() + at + 2 + name.size(), e, '>');
  return gt == e ? e : gt + 1;
}

// What a tag name means to the scan.
enum class NameKind : std::uint8_t { kOther, kVoid, kRawText, kTemplate };

// Names of up to 8 bytes as little-endian words, by length, to classify a
// name with a few word compares.
struct KnownName {
  std::uint64_t word = 0;  // padding: equals only an empty name, and adds kOther
  NameKind kind = NameKind::kOther;
};
constexpr std::size_t kMaxKnownPerLength = 6;
using KnownNames = std::array<std::array<KnownName, kMaxKnownPerLength>, 10>;

constexpr std::uint64_t word_of(std::string_view name) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < name.size(); ++i) word |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return word;
}

constexpr KnownNames known_names() {
  KnownNames table{};
  std::array<std::size_t, 10> count{};
  auto add = [&](std::string_view name, NameKind kind) {
    table[name.size()][count[name.size()]++] = KnownName{word_of(name), kind};
  };
  for (std::string_view name : markup::kHtmlVoidElements) add(name, NameKind::kVoid);
  for (std::string_view name : {"script", "style", "textarea", "title"}) add(name, NameKind::kRawText);
  add("template", NameKind::kTemplate);
  return table;
}
constexpr KnownNames kKnownNames = known_names();

// The kind of the `len`-byte name at `p`, ignoring ASCII case. Reads 8
// bytes.
NameKind name_kind(const char* p, std::size_t len) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  // Every known name is lower-case letters, and `| 0x20` maps only the two
  // cases of a letter onto a lower-case letter. Longer names keep all eight
  // bytes and meet an empty row.
  const std::size_t row = len < 9 ? len : 9;
  const std::uint64_t keep = len >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * len)) - 1;
  word = (word | 0x2020202020202020u) & keep;
  unsigned kind = 0;
  for (const KnownName& known : kKnownNames[row]) {
    kind |= known.word == word ? static_cast<unsigned>(known.kind) : 0u;
  }
  return static_cast<NameKind>(kind);
}

// Start tags longer than this many 64-byte windows are read byte by byte.
constexpr int kMaxTagWindows = 4;

// Bits at and above `k` (k <= 64).
std::uint64_t from_bit(unsigned k) { return k >= 64 ? 0 : ~std::uint64_t{0} << k; }

// Bit i set when an odd number of bits at or below i are set: between an
// opening quote (included) and its closing one (excluded).
std::uint64_t prefix_xor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

class MarkScan {
 public:
  MarkScan(std::string_view html, std::string_view placeholder_attr)
      : html_(html), placeholder_attr_(placeholder_attr), index_(html) {}

  // Visits every `<` of the input in order and skips those inside the
  // construct before it. Quick tags do not depend on the one before, so the
  // processor overlaps them.
  MarkLayout run() {
    const std::size_t words = index_.words();
    if (words == 0) return std::move(layout_);
    std::size_t pos = 0;
    std::size_t word = 0;
    std::uint64_t bits = index_.lt_bits(0);
    while (true) {
      while (bits == 0) {
        if (++word >= words) return std::move(layout_);
        bits = index_.lt_bits(word);
      }
      const std::size_t lt = (word << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      if (lt < pos) continue;
      pos = quick_tag(lt);
      if (pos != 0) continue;
      pos = construct(lt);
      // Comments and raw text may run far: go on from the word they end in.
      if ((pos >> 6) > word) {
        word = pos >> 6;
        if (word >= words) return std::move(layout_);
        bits = index_.lt_bits(word) & from_bit(static_cast<unsigned>(pos & 63));
      }
    }
  }

 private:
  // The common tags, read from the delimiter masks of the 64 bytes at `lt`:
  // end tags, and start tags at a depth other than 0 whose every `=` opens a
  // value quoted with one kind of quote. Returns the position after the
  // tag, or 0 when `construct` must read it byte by byte.
  std::size_t quick_tag(std::size_t lt) {
    if (html_.size() - lt < 10) return 0;  // names are read 8 bytes at a time
    const char next = html_[lt + 1];
    if (next == '/') return quick_end_tag(lt);
    if (!ascii::is_letter(next) || depth_ == 0) return 0;
    return quick_start_tag(lt);
  }

  std::size_t quick_end_tag(std::size_t lt) {
    const DelimiterIndex::Window w = index_.window(lt);
    // The name holds no `>`, so the first `>` ends the tag.
    const std::uint64_t gts = w.gt();
    if (gts == 0) return 0;
    const unsigned stop = static_cast<unsigned>(__builtin_ctzll((w.space() | gts) & from_bit(2)));
    if (name_kind(html_.data() + lt + 2, stop - 2) != NameKind::kVoid) depth_down(depth_);
    return lt + static_cast<std::size_t>(__builtin_ctzll(gts)) + 1;
  }

  std::size_t quick_start_tag(std::size_t lt) {
    const char* const b = html_.data();
    DelimiterIndex::Window w = index_.window(lt);
    const std::uint64_t stops = (w.space() | w.slash() | w.gt()) & from_bit(1);
    if (stops == 0) return 0;
    const unsigned stop = static_cast<unsigned>(__builtin_ctzll(stops));
    const NameKind kind = name_kind(b + lt + 1, stop - 1);
    if (kind == NameKind::kTemplate || kind == NameKind::kRawText) return 0;
    // The tag ends at the first `>` outside quoted values. Each kind of
    // quote pairs up on its own, which is the scan's pairing when no quote
    // stands inside a value of the other kind, every quote that opens a
    // value follows an `=`, and every `=` outside values comes right before
    // a quote (so no value is unquoted). The name holds no `>`; a name with
    // a quote or `=` in it is left to `construct`. Long tags take a few
    // windows.
    if (((w.dq() | w.sq() | w.eq()) & ~from_bit(stop)) != 0) return 0;
    std::size_t base = lt;
    std::uint64_t carry_dq = 0;  // all ones while inside a value across windows
    std::uint64_t carry_sq = 0;
    std::uint64_t eq_last = 0;       // bit 0: the previous window ended with an `=`
    std::uint64_t free_eq_last = 0;  // bit 0: ... with one outside values
    for (int windows = 0; windows < kMaxTagWindows; ++windows) {
      const std::uint64_t dq = w.dq();
      const std::uint64_t sq = w.sq();
      const std::uint64_t quotes = dq | sq;
      const std::uint64_t in_dq = prefix_xor(dq) ^ carry_dq;
      // Most pages quote with `"` only.
      const std::uint64_t in_sq = (sq | carry_sq) == 0 ? 0 : prefix_xor(sq) ^ carry_sq;
      const std::uint64_t inside = in_dq | in_sq;
      const std::uint64_t gts = w.gt() & ~inside;
      const std::uint64_t range = gts == 0 ? ~std::uint64_t{0} : ~from_bit(static_cast<unsigned>(__builtin_ctzll(gts)));
      const std::uint64_t eq = w.eq();
      const std::uint64_t opening = quotes & range & inside;
      const std::uint64_t free_eq = eq & range & ~inside;
      const std::uint64_t bad = ((opening >> 1) & ~eq) | (opening & ~eq_last & 1) | ((free_eq << 1) & ~quotes) |
                                (free_eq_last & ~quotes & 1) | (((sq & in_dq) | (dq & in_sq)) & range);
      if (bad != 0) return 0;
      if (gts != 0) {
        const std::size_t gt = base + static_cast<std::size_t>(__builtin_ctzll(gts));
        const bool self_closing = gt > lt + stop && b[gt - 1] == '/';
        if (!self_closing && kind != NameKind::kVoid) depth_up(depth_);
        return gt + 1;
      }
      base += 64;
      if (base >= html_.size()) return 0;
      carry_dq = 0 - (in_dq >> 63);
      carry_sq = 0 - (in_sq >> 63);
      eq_last = eq >> 63;
      free_eq_last = free_eq >> 63;
      w = index_.window(base);
    }
    return 0;
  }

  // Any construct at `lt`, byte by byte. Returns the position after it.
  std::size_t construct(std::size_t lt) {
    const char* const b = html_.data();
    const char* const e = b + html_.size();
    auto offset = [b](const char* p) { return static_cast<std::size_t>(p - b); };
    const char next = lt + 1 < html_.size() ? b[lt + 1] : '\0';
    if (next == '!') {
      if (markup::starts_with_at(html_, lt, "<!--")) return offset(end_after(html_, "-->", b + lt + 4));
      if (markup::starts_with_at(html_, lt, "<![CDATA[")) return offset(end_after(html_, "]]>", b + lt + 9));
      return offset(end_after(html_, ">", b + lt + 1));
    }
    if (next == '?') return offset(end_after(html_, ">", b + lt + 1));
    if (next == '/') {
      const char* name_end = find_stop<kStopSpace | kStopGt>(b + lt + 2, e);
      const char* gt = find_byte(name_end, e, '>');
      if (!markup::is_void_element(view(b + lt + 2, name_end))) depth_down(depth_);
      return gt == e ? html_.size() : offset(gt) + 1;
    }
    if (!ascii::is_letter(next)) return lt + 1;  // a lone `<` is text

    const StartTag tag = read_start_tag(b + lt, e, placeholder_attr_);
    if (depth_ == 0) layout_.splices.push_back(offset(tag.splice));
    if (tag.closed_by_gt && tag.has_placeholder_attr) {
      if (const char* ph_end = placeholder_end(tag.end, e)) {
        const std::size_t id_begin = offset(tag.placeholder_value.data());
        layout_.placeholders.push_back(
            PlaceholderSpan{lt, offset(ph_end), id_begin, id_begin + tag.placeholder_value.size(), depth_ == 0});
        return offset(ph_end);
      }
    }
    if (tag.self_closing) return offset(tag.end);
    if (tag.name.size() >= 16) {
      depth_up(depth_);
    } else if (markup::is_void_element(tag.name)) {
      // no end tag to wait for
    } else if (markup::is_raw_text_element(tag.name)) {
      return offset(raw_text_end(html_, tag.end, tag.name));
    } else {
      depth_up(depth_);
    }
    return offset(tag.end);
  }

  std::string_view html_;
  std::string_view placeholder_attr_;
  DelimiterIndex index_;
  MarkLayout layout_;
  std::int32_t depth_ = 0;
};

}  // namespace

MarkLayout mark_layout(std::string_view html, std::string_view placeholder_attr) {
  return MarkScan(html, placeholder_attr).run();
}

}  // namespace velto::html_transform
