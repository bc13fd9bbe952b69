/*
 * Turns a projection into bytes through one Encoder, whose output type decides what becomes of
 * them: counted, written into measured room, compared with a held encoding or kept in pieces. The
 * parts reach the encoder in two ways: replay drives it from a built projection, and
 * walk_projection drives it through the ProjectionSink methods as a template is walked. Both end
 * in the same write_ methods, which keeps the two sets of bytes alike. Calls must nest, a body's
 * begin_body before its items and its end after them, since the encoder keeps a stack of open
 * bodies.
 */
#include "template_formatter/projection_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "template_formatter/document_projection.h"
#include "template_formatter/projection_sink.h"

namespace velto::template_formatter {

namespace {

// Pieces grow with the encoding up to this size, so a small template's
// encoding stays small and a large one's wastes at most one piece's room.
constexpr std::size_t kFirstPiece = 256;
// 262144 bytes. A new piece is as large as all the bytes before it, within these two bounds.
constexpr std::size_t kLargestPiece = std::size_t{256} << 10;

// Ends the items of a body: no item kind has this tag.
constexpr char kEndOfItems = 4;

// Counts the bytes of an encoding, so that it is written into a string of
// its exact size: no growth to copy, no slack to give back.
struct Measure {
  std::size_t size = 0;
  void push_back(char) { ++size; }
  void append(std::string_view s) { size += s.size(); }
};

// Writes them into room measured beforehand.
struct Write {
  // Nothing here checks a bound, so the pass that measured and the pass that writes have to
  // produce the same bytes.
  char* at;
  void push_back(char c) { *at++ = c; }
  void append(std::string_view s) {
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (s.empty()) return;
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  }
};

// Compares them with an encoding as they come.
class Compare {
 public:
  // Keeps a reference to the pieces, so the expected encoding has to outlive the comparison and
  // stay unchanged during it.
  explicit Compare(const EncodedProjection& expected) : pieces_(expected.pieces()) {}
  void push_back(char c) { append(std::string_view(&c, 1)); }
  void append(std::string_view s) {
    // Chunks need not line up with pieces: at the start of a 256-byte piece, a chunk of 300 is
    // compared as 256 bytes there and the other 44 against what follows.
    while (equal_ && !s.empty()) {
      // Bytes past the end of the expected encoding are a difference too.
      if (piece_ == pieces_.size()) {
        equal_ = false;
        return;
      }
      const std::string& piece = pieces_[piece_];
      const std::size_t n = std::min(s.size(), piece.size() - at_);
      if (std::memcmp(piece.data() + at_, s.data(), n) != 0) equal_ = false;
      s.remove_prefix(n);
      at_ += n;
      // Moving on as soon as a piece is used up lets equal() recognise the end by the piece index
      // alone.
      if (at_ == piece.size()) {
        ++piece_;
        at_ = 0;
      }
    }
  }
  // Having met no difference is not enough: with pieces left over, the bytes given were just a
  // prefix of the expected ones.
  bool equal() const { return equal_ && piece_ == pieces_.size(); }

 private:
  const std::vector<std::string>& pieces_;
  std::size_t piece_ = 0, at_ = 0;
  bool equal_ = true;
};

// Writes the parts of a projection as they come, to `Out`. The items of a
// body that come out of order are held apart until they are put in order:
// only those of a tree whose spans disagree with their order.
template <class Out>
class Encoder final : public ProjectionSink {
 public:
  explicit Encoder(Out& out) : out_(out) {}

  void begin_body(bool in_order) override {
    held_body_.push_back(!in_order);
    // held_ grows only for a body held apart, held_body_ for each body. So held_.back() belongs to
    // the innermost held body, which may enclose the body now open.
    if (!in_order) held_.emplace_back();
  }
  void leaf(ItemProjection::Kind kind, std::string_view s) override {
    item_starts();
    tag(kind);
    text(s);
  }
  void begin_node(std::string_view name, bool is_self_closing, std::size_t attr_count) override {
    item_starts();
    tag(ItemProjection::Kind::Node);
    text(name);
    flag(is_self_closing);
    // The count goes ahead of the attributes, so that no tag is needed to end them.
    number(attr_count);
  }
  void attr(AttrProjection&& a, bool opens_document) override { write_attr(a, opens_document); }
  void end_start_tag(std::vector<ItemOrderEntry>&& item_order, std::optional<EndTagProjection>&& end_tag,
                     bool has_body) override {
    write_tag_rest(item_order, end_tag, has_body);
  }
  // Writes nothing: the attribute count, the rest of the tag and the has_body flag already settle
  // where a node ends.
  void end_node() override {}
  // Puts the held items in the given order by copying their byte ranges. With starts {0, 5, 9}, 12
  // bytes and the order {2, 0, 1}, it joins bytes 9 to 12, 0 to 5 and 5 to 9. The body must have
  // been opened as out of order, and an index missing from the order would drop its item.
  void reorder(const std::vector<std::size_t>& order) override {
    Held& h = held_.back();
    std::string sorted;
    sorted.reserve(h.bytes.size());
    for (std::size_t i : order) {
      // The last item runs to the end of the buffer, so this must happen before write_body_end
      // appends the end tag and the gaps.
      const std::size_t end = i + 1 < h.starts.size() ? h.starts[i + 1] : h.bytes.size();
      sorted.append(h.bytes, h.starts[i], end - h.starts[i]);
    }
    h.bytes = std::move(sorted);
    // The offsets describe the old order and no longer fit the bytes.
    h.starts.clear();
  }
  void end_body(std::vector<GapProjection>&& gaps) override { write_body_end(gaps); }
  void end_document(std::vector<CommentProjection>&& comments) override { write_document_end(comments); }

  void write_attr(const AttrProjection& a, bool opens_document) {
    text(a.key);
    tag(a.kind);
    // Which quote, if any: a pass that changed it would change what the value may hold.
    flag(a.quote_char.has_value());
    if (a.quote_char) number(*a.quote_char);
    const ValueProjection& v = a.value;
    // The variant's index serves as the tag, so moving its alternatives about changes the
    // encoding.
    put(static_cast<char>(v.v.index()));
    switch (v.kind()) {
      case ValueProjection::Kind::None: break;
      case ValueProjection::Kind::Exact: text(std::get<ExactValue>(v.v).text); break;
      case ValueProjection::Kind::Template: {
        const TemplateValue& t = std::get<TemplateValue>(v.v);
        text(t.prefix);
        text(t.suffix);
        // The nested document's own bytes come after the whole attribute, suffix included; this
        // flag tells whether any follow.
        flag(opens_document);
        break;
      }
      case ValueProjection::Kind::Python: {
        const PythonValue& p = std::get<PythonValue>(v.v);
        text(p.syntax);
        texts(p.comments);
        break;
      }
      case ValueProjection::Kind::FillData: {
        const FillDataValue& f = std::get<FillDataValue>(v.v);
        optional_text(f.whole);
        number(f.fields.size());
        for (const auto& [source, target] : f.fields) {
          text(source);
          text(target);
        }
        optional_text(f.rest);
        break;
      }
    }
  }
  void write_tag_rest(const std::vector<ItemOrderEntry>& item_order, const std::optional<EndTagProjection>& end_tag,
                      bool has_body) {
    // Comes after all the attributes and the documents nested in them, since a walk reaches those
    // first.
    number(item_order.size());
    for (const ItemOrderEntry& entry : item_order) {
      tag(entry.kind);
      text(entry.text);
    }
    flag(end_tag.has_value());
    if (end_tag) {
      text(end_tag->name);
      text(end_tag->source);
      texts(end_tag->comments);
    }
    flag(has_body);
  }
  void write_body_end(const std::vector<GapProjection>& gaps) {
    // Inside a held body this tag and the gaps go to the held buffer as well, behind the items
    // already sorted there.
    put(kEndOfItems);
    number(gaps.size());
    for (const GapProjection& g : gaps) {
      tag(g.kind);
      // A Structural gap equals any other whatever it stood for.
      if (g.kind != GapProjection::Kind::Structural) text(g.text);
    }
    const bool held = held_body_.back();
    held_body_.pop_back();
    if (!held) return;
    // The buffer is taken off the stack before it is put, so that put reaches the enclosing held
    // body or, if there is none, the output. Put first, it would be appended to itself.
    const std::string bytes = std::move(held_.back().bytes);
    held_.pop_back();
    put(bytes);
  }
  void write_document_end(const std::vector<CommentProjection>& comments) {
    number(comments.size());
    for (const CommentProjection& c : comments) {
      tag(c.kind);
      text(c.content);
    }
  }

 private:
  struct Held {
    std::string bytes;
    std::vector<std::size_t> starts;  // where each item's bytes begin
  };

  void item_starts() {
    // Notes an offset just for direct items of a held body. Items of an ordered body nested in it
    // are part of their parent item's bytes and must not be split from it.
    if (!held_body_.empty() && held_body_.back()) held_.back().starts.push_back(held_.back().bytes.size());
  }
  // Bytes go to the innermost held buffer while there is one, even when the body now open is
  // itself in order.
  void put(char c) {
    if (held_.empty()) out_.push_back(c);
    else held_.back().bytes.push_back(c);
  }
  void put(std::string_view s) {
    if (held_.empty()) out_.append(s);
    else held_.back().bytes.append(s);
  }
  // Seven bits to a byte, lowest first, with the high bit set on all but the last: 300 becomes AC
  // 02, and a value below 128 takes one byte. Each value has a single form, which comparing by
  // bytes depends on.
  void number(std::uint64_t n) {
    while (n >= 0x80) {
      put(static_cast<char>(0x80 | (n & 0x7f)));
      n >>= 7;
    }
    put(static_cast<char>(n));
  }
  template <class Enum>
  void tag(Enum kind) {
    // The tag is one byte, so a wider enum could lose part of its value in the cast.
    static_assert(sizeof(Enum) == 1);
    put(static_cast<char>(static_cast<std::underlying_type_t<Enum>>(kind)));
  }
  void flag(bool present) { put(present ? '\1' : '\0'); }
  // The length in front keeps neighbours apart: "ab", "c" gives 2 a b 1 c, while "a", "bc" gives 1
  // a 2 b c.
  void text(std::string_view s) {
    number(s.size());
    put(s);
  }
  void texts(const std::vector<std::string>& list) {
    number(list.size());
    for (const std::string& s : list) text(s);
  }
  void optional_text(const std::optional<std::string>& s) {
    // An absent string is the byte 0, an empty one the bytes 1 0, so the two stay distinct.
    flag(s.has_value());
    if (s) text(*s);
  }

  Out& out_;
  std::vector<bool> held_body_;  // per open body: whether its items are held apart
  // One entry for each true in held_body_, in the same order.
  std::vector<Held> held_;
};

// Hands a built projection to an encoder in the order a walk of its template
// would, with an explicit stack.
template <class Out>
void replay(const DocumentProjection& document, Encoder<Out>& encoder) {
  enum class Kind : std::uint8_t { Document, Body, Node };
  struct Frame {
    Kind kind;
    // Points into the projection, which must stay in place during the replay; kind tells which
    // type to cast back to.
    const void* part;
    // How far the part has got, so that its frame can go on when the parts pushed above it are
    // done.
    std::size_t next = 0;
  };
  std::vector<Frame> stack{{Kind::Document, &document}};
  while (!stack.empty()) {
    // Pushing a frame may move the stack and leave this reference dangling, so each case advances
    // f.next before it pushes and does not touch f afterwards.
    Frame& f = stack.back();
    switch (f.kind) {
      case Kind::Document: {
        const auto* d = static_cast<const DocumentProjection*>(f.part);
        // Visited twice: first to open the body, then, once the body's frame is gone, to write the
        // comments that follow it.
        if (f.next++ == 0) {
          // A built projection's items are encoded as they stand, so nothing is held apart on this
          // path.
          encoder.begin_body(true);
          stack.push_back({Kind::Body, &d->body});
        } else {
          encoder.write_document_end(d->comments);
          stack.pop_back();
        }
        break;
      }
      case Kind::Body: {
        const auto* b = static_cast<const BodyProjection*>(f.part);
        if (f.next == b->items.size()) {
          encoder.write_body_end(b->gaps);
          stack.pop_back();
          break;
        }
        const ItemProjection& item = b->items[f.next++];
        switch (item.kind()) {
          case ItemProjection::Kind::Node: {
            const NodeProjection* n = item.node();
            encoder.begin_node(n->start_tag.name, n->start_tag.is_self_closing, n->start_tag.attrs.size());
            stack.push_back({Kind::Node, n});
            break;
          }
          case ItemProjection::Kind::Expr: encoder.leaf(item.kind(), std::get<ExprItem>(item.v).text); break;
          case ItemProjection::Kind::Text: encoder.leaf(item.kind(), std::get<TextItem>(item.v).text); break;
          case ItemProjection::Kind::TemplateComment:
            encoder.leaf(item.kind(), std::get<TemplateCommentItem>(item.v).text);
            break;
        }
        break;
      }
      case Kind::Node: {
        const auto* n = static_cast<const NodeProjection*>(f.part);
        const std::vector<AttrProjection>& attrs = n->start_tag.attrs;
        if (f.next < attrs.size()) {
          const AttrProjection& a = attrs[f.next++];
          const auto* t = std::get_if<TemplateValue>(&a.value.v);
          const bool opens = t && t->document;
          encoder.write_attr(a, opens);
          if (opens) stack.push_back({Kind::Document, t->document.get()});
        } else if (f.next++ == attrs.size()) {
          encoder.write_tag_rest(n->start_tag.item_order, n->end_tag, n->body.has_value());
          if (n->body) {
            encoder.begin_body(true);
            stack.push_back({Kind::Body, &*n->body});
          }
        } else {
          stack.pop_back();
        }
        break;
      }
    }
  }
}

}  // namespace

void EncodedProjection::add_piece() {
  pieces_.emplace_back();
  // If reserve gives just what is asked, the pieces are 256, 256, 512, 1024 bytes and so on up to
  // the largest size.
  pieces_.back().reserve(std::clamp(size_, kFirstPiece, kLargestPiece));
  // The string may have received more than it asked for. Counting the real capacity uses it all
  // and keeps later appends from reallocating.
  room_ = pieces_.back().capacity();
}

void EncodedProjection::append_across(std::string_view s) {
  while (!s.empty()) {
    // A piece is added only when there is a byte to put in it, which keeps every piece non-empty.
    if (room_ == 0) add_piece();
    const std::size_t n = std::min(s.size(), room_);
    pieces_.back().append(s.substr(0, n));
    s.remove_prefix(n);
    room_ -= n;
    size_ += n;
  }
}

std::string EncodedProjection::str() const {
  std::string out;
  out.reserve(size_);
  for (const std::string& piece : pieces_) out += piece;
  return out;
}

bool operator==(const EncodedProjection& a, const EncodedProjection& b) {
  // Settles most unequal pairs without reading a byte. Past it, the bytes are compared as one
  // stream, so the two sides may be cut into pieces differently.
  if (a.size() != b.size()) return false;
  Compare compare(b);
  for (const std::string& piece : a.pieces()) compare.append(piece);
  return compare.equal();
}

std::string encode_projection(const DocumentProjection& document) {
  // Two full passes over the projection: the first finds the size, the second fills a string
  // allocated once.
  Measure measure;
  Encoder<Measure> counting(measure);
  replay(document, counting);
  std::string out(measure.size, '\0');
  Write write{out.data()};
  Encoder<Write> writing(write);
  replay(document, writing);
  return out;
}

ProjectionResult<EncodedProjection> encode_document(std::string_view text, const template_parser::Template& tree,
                                                    PythonProjectionMemo* memo) {
  EncodedProjection out;
  Encoder<EncodedProjection> encoder(out);
  // A value here is the error; the bytes written up to then are dropped with the local encoding.
  if (auto e = walk_projection(text, tree, encoder, memo)) return std::move(*e);
  return out;
}

ProjectionResult<bool> document_encodes_as(std::string_view text, const template_parser::Template& tree,
                                           const EncodedProjection& expected, PythonProjectionMemo* memo) {
  Compare compare(expected);
  Encoder<Compare> encoder(compare);
  // A difference does not end the walk, since the sink has no way to say so. A failure met after
  // it is therefore still returned, in place of false.
  if (auto e = walk_projection(text, tree, encoder, memo)) return std::move(*e);
  return compare.equal();
}

}  // namespace velto::template_formatter
