#include "template_formatter/projection_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velto::template_formatter {

namespace {

// Counts the bytes of an encoding, so that it is written into a string of
// its exact size: no growth to copy, no slack to give back.
struct Measure {
  std::size_t size = 0;
  void push_back(char) { ++size; }
  void append(std::string_view s) { size += s.size(); }
};

// Writes them into room measured beforehand.
struct Write {
  char* at;
  void push_back(char c) { *at++ = c; }
  void append(std::string_view s) {
    if (s.empty()) return;
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  }
};

// A body is written whole, its nested bodies (node bodies, the bodies of
// templates inside attribute values) only marked as present where they
// stand; they follow it, in the order met, each written the same way. A
// reader knows from a body how many bodies follow it, so the bytes still
// decode one way only.
template <class Out>
class Encoder {
 public:
  Encoder(Out& out, std::vector<const BodyProjection*>& pending) : out_(out), pending_(pending) {}

  void document(const DocumentProjection& d) {
    shallow_document(d);
    while (!pending_.empty()) {
      const BodyProjection* next = pending_.back();
      pending_.pop_back();
      const std::size_t mark = pending_.size();
      body(*next);
      // Met first, written first.
      std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    }
  }

 private:
  void number(std::uint64_t n) {
    while (n >= 0x80) {
      out_.push_back(static_cast<char>(0x80 | (n & 0x7f)));
      n >>= 7;
    }
    out_.push_back(static_cast<char>(n));
  }
  template <class Enum>
  void tag(Enum kind) {
    static_assert(sizeof(Enum) == 1);
    out_.push_back(static_cast<char>(static_cast<std::underlying_type_t<Enum>>(kind)));
  }
  void flag(bool present) { out_.push_back(present ? '\1' : '\0'); }
  void text(std::string_view s) {
    number(s.size());
    out_.append(s);
  }
  void texts(const std::vector<std::string>& list) {
    number(list.size());
    for (const std::string& s : list) text(s);
  }
  void optional_text(const std::optional<std::string>& s) {
    flag(s.has_value());
    if (s) text(*s);
  }

  void shallow_document(const DocumentProjection& d) {
    number(d.comments.size());
    for (const CommentProjection& c : d.comments) {
      tag(c.kind);
      text(c.content);
    }
    pending_.push_back(&d.body);
  }

  void body(const BodyProjection& b) {
    number(b.gaps.size());
    for (const GapProjection& g : b.gaps) {
      tag(g.kind);
      // A Structural gap equals any other whatever it stood for.
      if (g.kind != GapProjection::Kind::Structural) text(g.text);
    }
    number(b.items.size());
    for (const ItemProjection& item : b.items) {
      out_.push_back(static_cast<char>(item.v.index()));
      switch (item.kind()) {
        case ItemProjection::Kind::Node: node(*item.node()); break;
        case ItemProjection::Kind::Expr: text(std::get<ExprItem>(item.v).text); break;
        case ItemProjection::Kind::Text: text(std::get<TextItem>(item.v).text); break;
        case ItemProjection::Kind::TemplateComment: text(std::get<TemplateCommentItem>(item.v).text); break;
      }
    }
  }

  void node(const NodeProjection& n) {
    const StartTagProjection& start = n.start_tag;
    text(start.name);
    number(start.attrs.size());
    for (const AttrProjection& attr : start.attrs) {
      text(attr.key);
      tag(attr.kind);
      flag(attr.quote_char.has_value());
      if (attr.quote_char) number(*attr.quote_char);
      value(attr.value);
    }
    number(start.item_order.size());
    for (const ItemOrderEntry& entry : start.item_order) {
      tag(entry.kind);
      text(entry.text);
    }
    flag(start.is_self_closing);
    flag(n.end_tag.has_value());
    if (n.end_tag) {
      text(n.end_tag->name);
      text(n.end_tag->source);
      texts(n.end_tag->comments);
    }
    flag(n.body.has_value());
    if (n.body) pending_.push_back(&*n.body);
  }

  void value(const ValueProjection& v) {
    out_.push_back(static_cast<char>(v.v.index()));
    switch (v.kind()) {
      case ValueProjection::Kind::None: break;
      case ValueProjection::Kind::Exact: text(std::get<ExactValue>(v.v).text); break;
      case ValueProjection::Kind::Template: {
        const TemplateValue& t = std::get<TemplateValue>(v.v);
        text(t.prefix);
        text(t.suffix);
        flag(t.document != nullptr);
        if (t.document) shallow_document(*t.document);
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

  Out& out_;
  std::vector<const BodyProjection*>& pending_;
};

}  // namespace

std::string encode_projection(const DocumentProjection& document) {
  std::vector<const BodyProjection*> pending;
  Measure measure;
  Encoder(measure, pending).document(document);
  std::string out(measure.size, '\0');
  Write write{out.data()};
  Encoder(write, pending).document(document);
  return out;
}

}  // namespace velto::template_formatter
