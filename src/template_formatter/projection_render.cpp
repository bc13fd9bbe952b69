/*
 * Draws projection records as nested text such as `Name { field: value }`. Renderer knows the
 * records and descends through them, while Writer knows the punctuation, the indentation and the
 * cap, and holds the text. Each render_projection overload goes through render_with, which sets up
 * the pair, draws one record as the root and takes the finished string. Each open call on the
 * Writer needs its matching close, because a stack of open containers decides where commas and
 * line breaks go. That stack is kept up even after the cap, when further text is dropped.
 */
#include "template_formatter/projection_render.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

// Characters beyond the ASCII controls that renderings escape: C1 controls,
// format characters and separators that would hide or move text.
bool is_unprintable(char32_t c) {
  // Among these are the soft hyphen (AD), zero-width characters and direction marks (200B to
  // 200F), line separators and direction overrides (2028 to 202E) and the byte order mark (FEFF).
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x034F || c == 0x061C || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

// Escapes one character for a literal delimited by `quote`. The other kind of quote stays bare: a
// double quote needs no backslash between single quotes.
void escape_char(std::string& out, char32_t c, char quote) {
  switch (c) {
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  if (c == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
  } else if (is_unprintable(c)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
    out += buf;
  } else {
    utf8::append(out, c);
  }
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Printable ASCII other than the quote and the backslash stands as it is:
    // a run of it goes in at once.
    std::size_t plain = i;
    while (plain < text.size()) {
      const unsigned char b = static_cast<unsigned char>(text[plain]);
      // Stopping at 0x7F and above also ends the run at the first byte of a multi-byte character,
      // so what is copied whole is plain ASCII.
      if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(text.substr(i, plain - i));
      i = plain;
    } else {
      // Relies on decode moving i past the character it reads, as nothing else in this branch does
      // and the loop would otherwise not end.
      escape_char(out, utf8::decode(text, i), '"');
    }
  }
  out += '"';
}

// Appends the rendering, stopping for good once the cap is passed.
class Writer {
 public:
  Writer(RenderStyle style, std::size_t cap) : multi_(style == RenderStyle::MultiLine), cap_(cap) {}

  bool full() const { return full_; }

  void put(std::string_view s) {
    if (full_) return;
    // Written as a subtraction because adding to the length could overflow with kUncapped. It
    // cannot go below zero, as out_ stays within the cap until finish. With a cap of 10 and 8
    // bytes written, "abcd" adds "ab" and sets full_; text that ends exactly at the cap does not.
    if (s.size() > cap_ - out_.size()) {
      out_.append(s.substr(0, cap_ - out_.size()));
      full_ = true;
    } else {
      out_.append(s);
    }
  }

  // A record or a variant with named fields.
  void open_record(std::string_view name) {
    put(name);
    // No trailing space in the multi-line style: the first field brings its own line break.
    put(multi_ ? " {" : " { ");
    frames_.push_back(false);
  }
  void close_record() { close(multi_ ? "}" : " }"); }
  // Leaves the line open after the colon, and the next call writes the value there.
  void field(std::string_view name) {
    next_element();
    put(name);
    put(": ");
  }

  // A list, a pair, `Some(...)` or a variant with one payload.
  void open_seq(std::string_view head) {
    put(head);
    frames_.push_back(false);
  }
  void close_seq(std::string_view closer) { close(closer); }
  void element() { next_element(); }

  void text(std::string_view s) {
    // Spares escaping a text that would be dropped anyway. Below the cap the whole text is escaped
    // first and cut by put.
    if (full_) return;
    // Clearing keeps the buffer's memory for the next text.
    scratch_.clear();
    append_quoted(scratch_, s);
    put(scratch_);
  }
  void character(char32_t c) {
    scratch_.assign("'");
    escape_char(scratch_, c, '\'');
    scratch_ += '\'';
    put(scratch_);
  }
  void boolean(bool b) { put(b ? "true" : "false"); }

  // Call once, last: it moves the text out of the writer.
  std::string finish() {
    if (full_) {
      // Cut back to the start of a character the cap split.
      std::size_t n = out_.size();
      // Steps back over continuation bytes, so that lead - 1 is the first byte of the last
      // character.
      std::size_t lead = n;
      while (lead > 0 && utf8::is_continuation(out_[lead - 1])) --lead;
      if (lead > 0) {
        const unsigned char b = static_cast<unsigned char>(out_[lead - 1]);
        const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // Drops the character if fewer bytes are there than its first byte announces. After a cut
        // that leaves E2 80 of a three-byte character, 2 is less than 3 and both go; a complete
        // character stays.
        if (n - (lead - 1) < len) out_.resize(lead - 1);
      }
      // The marker is added on top of the cap, so a truncated result can be longer than the cap by
      // the marker's length.
      out_.append(kRenderTruncationMarker);
    }
    return std::move(out_);
  }

 private:
  void indent(std::size_t levels) {
    // Checking full_ here keeps deep nesting from running through indentation that would be
    // dropped.
    for (std::size_t i = 0; i < levels && !full_; ++i) put("    ");
  }
  // Needs an open container. The comma is written ahead of each element but the first, since at
  // the end of an element it is not known whether another follows.
  void next_element() {
    if (frames_.back()) put(multi_ ? "," : ", ");
    frames_.back() = true;
    if (multi_) {
      put("\n");
      indent(frames_.size());
    }
  }
  void close(std::string_view closer) {
    const bool any = frames_.back();
    // Popped before the indentation is written, so the closer lines up with the line that opened
    // the container.
    frames_.pop_back();
    // The multi-line style ends the last element with a comma too: `Some("x")` takes three lines,
    // `Some(`, an indented `"x",` and `)`. An empty list stays `[]` in both styles.
    if (multi_ && any) {
      put(",\n");
      indent(frames_.size());
    }
    put(closer);
  }

  std::string out_;
  std::string scratch_;
  std::vector<bool> frames_;  // per open container: an element was written
  bool full_ = false;
  bool multi_;
  // In bytes, not characters, which is why finish may find a split character.
  std::size_t cap_;
};

std::string_view comment_kind_name(CommentProjectionKind kind) {
  switch (kind) {
    case CommentProjectionKind::Template: return "Template";
    case CommentProjectionKind::Html: return "Html";
    case CommentProjectionKind::Python: return "Python";
  }
  // Reached only by a value outside the three kinds.
  return "Template";
}

// Recursion follows the nesting of bodies, which the parser bounds; a
// capped multi-line rendering stops long before (its indentation alone
// outgrows the cap).
class Renderer {
 public:
  explicit Renderer(Writer& w) : w_(w) {}

  // Also entered from value() for a document nested in an attribute, so the recursion can run from
  // document through body, node and attribute back to here.
  void document(const DocumentProjection& d) {
    w_.open_record("DocumentProjection");
    w_.field("body");
    body(d.body);
    w_.field("comments");
    list(d.comments, [&](const CommentProjection& c) { comment(c); });
    w_.close_record();
  }

  void body(const BodyProjection& b) {
    w_.open_record("BodyProjection");
    w_.field("items");
    list(b.items, [&](const ItemProjection& i) { item(i); });
    w_.field("gaps");
    list(b.gaps, [&](const GapProjection& g) { gap(g); });
    w_.close_record();
  }

  void gap(const GapProjection& g) {
    // The text of a Structural gap is not shown, just as the encoding leaves it out, so it cannot
    // look like a difference between two renderings.
    if (g.kind == GapProjection::Kind::Structural) {
      w_.put("Structural");
    } else {
      wrap("Exact", [&] { w_.text(g.text); });
    }
  }

  void comment(const CommentProjection& c) {
    w_.open_record("CommentProjection");
    w_.field("kind");
    w_.put(comment_kind_name(c.kind));
    w_.field("content");
    w_.text(c.content);
    w_.close_record();
  }

  void item(const ItemProjection& i) {
    switch (i.kind()) {
      case ItemProjection::Kind::Node: wrap("Node", [&] { node(*i.node()); }); break;
      case ItemProjection::Kind::Expr: wrap("Expr", [&] { w_.text(std::get<ExprItem>(i.v).text); }); break;
      case ItemProjection::Kind::Text: wrap("Text", [&] { w_.text(std::get<TextItem>(i.v).text); }); break;
      case ItemProjection::Kind::TemplateComment:
        wrap("TemplateComment", [&] { w_.text(std::get<TemplateCommentItem>(i.v).text); });
        break;
    }
  }

  void node(const NodeProjection& n) {
    w_.open_record("NodeProjection");
    w_.field("start_tag");
    start_tag(n.start_tag);
    w_.field("end_tag");
    optional(n.end_tag, [&](const EndTagProjection& e) { end_tag(e); });
    w_.field("body");
    // Keeps a missing body, `None`, apart from an empty one, which is `Some(...)` around a record
    // with empty lists.
    optional(n.body, [&](const BodyProjection& b) { body(b); });
    w_.close_record();
  }

  void start_tag(const StartTagProjection& s) {
    w_.open_record("StartTagProjection");
    w_.field("name");
    w_.text(s.name);
    w_.field("attrs");
    list(s.attrs, [&](const AttrProjection& a) { attr(a); });
    w_.field("item_order");
    list(s.item_order, [&](const ItemOrderEntry& e) {
      // Any kind other than Attr is shown as Comment.
      wrap(e.kind == ItemOrderEntry::Kind::Attr ? "Attr" : "Comment", [&] { w_.text(e.text); });
    });
    w_.field("is_self_closing");
    w_.boolean(s.is_self_closing);
    w_.close_record();
  }

  void end_tag(const EndTagProjection& e) {
    w_.open_record("EndTagProjection");
    w_.field("name");
    w_.text(e.name);
    w_.field("source");
    w_.text(e.source);
    w_.field("comments");
    list(e.comments, [&](const std::string& c) { w_.text(c); });
    w_.close_record();
  }

  void attr(const AttrProjection& a) {
    w_.open_record("AttrProjection");
    w_.field("key");
    w_.text(a.key);
    w_.field("kind");
    w_.put(template_parser::html_attr_kind_name(a.kind));
    w_.field("quote_char");
    // A double quote shows as `Some('"')` on one line and a single quote as `Some('\'')`, since
    // the character stands between single quotes.
    optional(a.quote_char, [&](char32_t c) { w_.character(c); });
    w_.field("value");
    value(a.value);
    w_.close_record();
  }

  // Draws the variant's name with its payload in brackets, or as a record where it has named
  // fields.
  void value(const ValueProjection& v) {
    switch (v.kind()) {
      case ValueProjection::Kind::None: w_.put("None"); break;
      case ValueProjection::Kind::Exact: wrap("Exact", [&] { w_.text(std::get<ExactValue>(v.v).text); }); break;
      case ValueProjection::Kind::Template: {
        const TemplateValue& t = std::get<TemplateValue>(v.v);
        w_.open_record("Template");
        w_.field("prefix");
        w_.text(t.prefix);
        w_.field("document");
        if (t.document) document(*t.document);
        w_.field("suffix");
        w_.text(t.suffix);
        w_.close_record();
        break;
      }
      case ValueProjection::Kind::Python: {
        const PythonValue& p = std::get<PythonValue>(v.v);
        w_.open_record("Python");
        w_.field("syntax");
        w_.text(p.syntax);
        w_.field("comments");
        list(p.comments, [&](const std::string& c) { w_.text(c); });
        w_.close_record();
        break;
      }
      case ValueProjection::Kind::FillData: {
        const FillDataValue& f = std::get<FillDataValue>(v.v);
        w_.open_record("FillData");
        w_.field("whole");
        optional(f.whole, [&](const std::string& s) { w_.text(s); });
        w_.field("fields");
        list(f.fields, [&](const std::pair<std::string, std::string>& p) {
          // A pair has no name, so it is opened with a bare bracket: `("a", "b")` on one line.
          w_.open_seq("(");
          w_.element();
          w_.text(p.first);
          w_.element();
          w_.text(p.second);
          w_.close_seq(")");
        });
        w_.field("rest");
        optional(f.rest, [&](const std::string& s) { w_.text(s); });
        w_.close_record();
        break;
      }
    }
  }

 private:
  template <class T, class F>
  void list(const std::vector<T>& items, F&& one) {
    w_.open_seq("[");
    for (const T& item : items) {
      // Besides saving time on long lists, this ends the descent after the cap: nested nodes and
      // attributes are reached through lists, so no further one is drawn. The break still leads to
      // close_seq, which keeps the frames balanced.
      if (w_.full()) break;
      w_.element();
      one(item);
    }
    w_.close_seq("]");
  }

  template <class T, class F>
  void optional(const std::optional<T>& value, F&& one) {
    if (!value) {
      w_.put("None");
      return;
    }
    // The payload is drawn inside the brackets, so a text "None" gives `Some("None")` and differs
    // from an absent value.
    wrap("Some", [&] { one(*value); });
  }

  // `Name(payload)`.
  template <class F>
  void wrap(std::string_view name, F&& payload) {
    std::string head(name);
    head += '(';
    w_.open_seq(head);
    w_.element();
    // Runs with the bracket's frame open, so whatever it draws is indented one level deeper.
    payload();
    w_.close_seq(")");
  }

  Writer& w_;
};

// The renderer holds a reference to the writer, so both live here until the text is taken. `draw`
// picks the record that becomes the root.
template <class F>
std::string render_with(RenderStyle style, std::size_t cap, F&& draw) {
  Writer w(style, cap);
  Renderer r(w);
  draw(r);
  return w.finish();
}

}  // namespace

std::string render_quoted_text(std::string_view text) {
  std::string out;
  // Goes past Writer, so no cap applies and the text is kept in full.
  append_quoted(out, text);
  return out;
}

std::string render_projection(const DocumentProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.document(value); });
}
std::string render_projection(const BodyProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.body(value); });
}
// A root value has no container around it. That works because each form either writes a bare word
// or opens its own frame before adding an element.
std::string render_projection(const ValueProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.value(value); });
}
std::string render_projection(const GapProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.gap(value); });
}
std::string render_projection(const CommentProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.comment(value); });
}
std::string render_projection(const StartTagProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.start_tag(value); });
}
std::string render_projection(const EndTagProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.end_tag(value); });
}
std::string render_projection(const AttrProjection& value, RenderStyle style, std::size_t cap) {
  return render_with(style, cap, [&](Renderer& r) { r.attr(value); });
}

}  // namespace velto::template_formatter
