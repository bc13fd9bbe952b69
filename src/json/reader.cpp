/*
 * Walks JSON text with a single cursor, checking the syntax as values are asked for. The header's
 * inline functions take the common byte patterns, and the slow versions here deal with white space
 * and choose the error message. A container is read by entering it, alternating steps with values,
 * and then leaving it, because a step that finds the closing bracket does not consume it. Entering
 * takes one depth level and leaving gives it back. Failures go through fail_at, which keeps the
 * first message and its place and sets the flag that later calls test.
 */
#include "json/reader.h"

#include <algorithm>
#include <cstring>

#include "json/quoted_form.h"
#include "text/ascii.h"

namespace velto::json {
namespace {

using ascii::is_digit;

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

}  // namespace

Reader::Reader(std::string_view document, int depth_budget)
    : doc_(document), pos_(0), end_(document.size()), depth_(depth_budget) {}

Reader::Reader(std::string_view doc, std::size_t pos, std::size_t end, int depth)
    : doc_(doc), pos_(pos), end_(end), depth_(depth) {}

Reader Reader::replay(const RawValue& value) const {
  // A value captured from another text must not reach past this one.
  const std::size_t start = std::min(value.offset, doc_.size());
  const std::size_t length = std::min(value.length, doc_.size() - start);
  // The new reader has its own cursor and error state, so a failure in it does not mark this
  // reader as failed. It takes the captured depth budget, so nesting is limited as it was at the
  // value's original place.
  return Reader(doc_, start, start + length, value.depth_budget);
}

// ---------------------------------------------------------------- failures

bool Reader::fail_at(std::size_t pos, std::string_view message) {
  // A later failure, often a consequence of the first, must not replace the message or position
  // already stored.
  if (failed_) return false;
  failed_ = true;
  error_.message.assign(message);
  error_.has_position = true;
  const std::string_view before = doc_.substr(0, pos);
  const std::size_t last_lf = before.rfind('\n');
  const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  std::uint64_t lines = 1;
  for (const char* p = doc_.data();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(doc_.data() + line_start - p))));
       ++p) {
    ++lines;
  }
  error_.line = lines;
  // Columns count bytes, not characters. As pos lies just past the offending byte, the difference
  // is that byte's column counted from 1.
  error_.column = pos - line_start;
  return false;
}

bool Reader::fail(std::string_view message) { return fail_at(pos_, message); }

bool Reader::fail_at_next(std::string_view message) { return fail_at(pos_ < end_ ? pos_ + 1 : end_, message); }

bool Reader::fail_after_close(char close, std::string_view message) {
  skip_ws();
  if (pos_ < end_ && doc_[pos_] == close) {
    ++pos_;
    // The bracket is consumed here without leave_object or leave_array, so the level it held is
    // returned by hand.
    ++depth_;
  }
  return fail(message);
}

bool Reader::fail_invalid_type(std::string_view expected) {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a value");
  std::string found;
  switch (doc_[pos_]) {
    case 'n':
      ++pos_;
      // A malformed scalar reports its own syntax error in place of the type mismatch, since there
      // is no complete value to name.
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      ++pos_;
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      std::string scratch;
      std::string_view s;
      if (!parse_string(s, scratch)) return false;
      found = "string ";
      append_quoted_excerpt(found, s);
      break;
    }
    // The cursor stays on the bracket, so the error is placed before it and the contents are not
    // checked.
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      const char c = doc_[pos_];
      if (c != '-' && !is_digit(c)) return fail_at_next("expected value");
      Number n;
      if (!parse_number(n)) return false;
      found = n.describe();
      break;
    }
  }
  std::string message = "invalid type: ";
  message += found;
  message += ", expected ";
  message += expected;
  return fail(message);
}

bool Reader::fail_invalid_value(const Number& found, std::string_view expected) {
  std::string message = "invalid value: ";
  message += found.describe();
  message += ", expected ";
  message += expected;
  return fail(message);
}

// ------------------------------------------------------------- white space

void Reader::skip_ws_slow() {
  while (pos_ < end_) {
    const char c = doc_[pos_];
    // The first test ends the loop quickly for ordinary bytes; control characters other than the
    // JSON white space stop it through is_ws.
    if (static_cast<unsigned char>(c) > ' ' || !is_ws(c)) return;
    ++pos_;
  }
}

bool Reader::finish_document() {
  if (failed_) return false;
  skip_ws();
  if (pos_ < end_) return fail_at_next("trailing characters");
  return true;
}

// ------------------------------------------------------------ idents, bool

bool Reader::parse_ident(std::string_view rest) {
  for (const char want : rest) {
    if (pos_ >= end_) return fail_at(end_, "EOF while parsing a value");
    // The caller has consumed the first letter. The cursor moves before the comparison, so a
    // mismatch is reported at the column of the wrong byte.
    if (doc_[pos_++] != want) return fail("expected ident");
  }
  return true;
}

bool Reader::read_bool(bool& out, std::string_view expected) {
  if (failed_) return false;
  const int c = peek();
  if (c == -1) return fail_at_next("EOF while parsing a value");
  if (c == 't') {
    ++pos_;
    out = true;
    return parse_ident("rue");
  }
  if (c == 'f') {
    ++pos_;
    out = false;
    return parse_ident("alse");
  }
  return fail_invalid_type(expected);
}

bool Reader::read_null(std::string_view expected) {
  if (failed_) return false;
  const int c = peek();
  if (c == -1) return fail_at_next("EOF while parsing a value");
  if (c == 'n') {
    ++pos_;
    return parse_ident("ull");
  }
  return fail_invalid_type(expected);
}

bool Reader::read_null_if_present(bool& was_null) {
  if (failed_) return false;
  // At the end of input peek() gives -1, so this succeeds with was_null false and leaves the
  // missing value to the next read.
  was_null = peek() == 'n';
  if (!was_null) return true;
  ++pos_;
  return parse_ident("ull");
}

// -------------------------------------------------------------- containers

bool Reader::enter_slow() {
  if (failed_) return false;
  // Reached with one level left: a budget of 128 falls to 1 after 127 nested containers, and the
  // next one fails here.
  if (--depth_ <= 0) return fail_at_next("recursion limit exceeded");
  ++pos_;
  return true;
}

Reader::Step Reader::next_member_slow(bool& first) {
  if (failed_) return Step::Failed;
  skip_ws();
  // The comma operator discards the false from fail_at_next and yields Step::Failed.
  if (pos_ >= end_) return fail_at_next("EOF while parsing an object"), Step::Failed;
  char c = doc_[pos_];
  if (c == '}') return Step::End;
  // Before the first member no comma is accepted; after it, one is required. Clearing `first` here
  // is what switches between the two rules.
  if (first) {
    first = false;
    if (c == '"') return Step::Item;
    return fail_at_next("key must be a string"), Step::Failed;
  }
  if (c != ',') return fail_at_next("expected `,` or `}`"), Step::Failed;
  ++pos_;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a value"), Step::Failed;
  c = doc_[pos_];
  if (c == '"') return Step::Item;
  if (c == '}') return fail_at_next("trailing comma"), Step::Failed;
  return fail_at_next("key must be a string"), Step::Failed;
}

Reader::Step Reader::next_element_slow(bool& first) {
  if (failed_) return Step::Failed;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a list"), Step::Failed;
  const char c = doc_[pos_];
  if (c == ']') return Step::End;
  if (first) {
    first = false;
    return Step::Item;
  }
  if (c != ',') return fail_at_next("expected `,` or `]`"), Step::Failed;
  ++pos_;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a value"), Step::Failed;
  if (doc_[pos_] == ']') return fail_at_next("trailing comma"), Step::Failed;
  return Step::Item;
}

Reader::Step Reader::next_key(bool& first, std::string_view& key, std::string& scratch) {
  const Step step = next_member(first);
  // End passes through with `key` untouched and the cursor still at the brace, ready for
  // leave_object.
  if (step != Step::Item) return step;
  if (!parse_string(key, scratch)) return Step::Failed;
  // The colon usually follows at once.
  if (pos_ < end_ && doc_[pos_] == ':') {
    ++pos_;
    return Step::Item;
  }
  return read_colon() ? Step::Item : Step::Failed;
}

bool Reader::read_colon_slow() {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing an object");
  if (doc_[pos_] != ':') return fail_at_next("expected `:`");
  ++pos_;
  return true;
}

bool Reader::leave_object_slow() {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing an object");
  const char c = doc_[pos_];
  if (c == '}') {
    ++pos_;
    ++depth_;
    return true;
  }
  if (c == ',') return fail_at_next("trailing comma");
  return fail_at_next("trailing characters");
}

bool Reader::leave_array_slow() {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= end_) return fail_at_next("EOF while parsing a list");
  const char c = doc_[pos_];
  if (c == ']') {
    ++pos_;
    ++depth_;
    return true;
  }
  if (c == ',') {
    // Looks past the comma to tell "[1,]", a trailing comma, from "[1,2]" read by a caller that
    // wanted one element, which fails at the 2.
    ++pos_;
    skip_ws();
    if (pos_ < end_ && doc_[pos_] == ']') return fail_at_next("trailing comma");
  }
  return fail_at_next("trailing characters");
}

// ---------------------------------------------------------- skip, capture

bool Reader::skip_value() {
  if (failed_) return false;
  // Iterative, so nesting costs no stack; `kinds` holds the open brackets.
  std::string kinds;
  std::string scratch;
  std::string_view text;
  for (;;) {
    // A value is expected here.
    skip_ws();
    if (pos_ >= end_) return fail_at_next("EOF while parsing a value");
    const char c = doc_[pos_];
    bool opened = false;
    switch (c) {
      case 'n':
        ++pos_;
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        ++pos_;
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        ++pos_;
        if (!parse_ident("alse")) return false;
        break;
      case '"':
        if (!parse_string(text, scratch)) return false;
        break;
      case '[':
      case '{':
        // Serves both bracket kinds, as entering only takes a depth level and steps over one byte.
        if (!enter_object()) return false;
        kinds += c;
        opened = true;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return fail_at_next("expected value");
        Number n;
        if (!parse_number(n)) return false;
        break;
      }
    }
    // Close finished containers until one has another item.
    bool first = opened;
    for (;;) {
      if (kinds.empty()) return true;
      const bool object = kinds.back() == '{';
      const Step step = object ? next_member(first) : next_element(first);
      if (step == Step::Failed) return false;
      if (step == Step::End) {
        if (!(object ? leave_object() : leave_array())) return false;
        kinds.pop_back();
        // The closed container was itself an item of its parent, so the parent now needs a comma
        // or its own bracket. In "[1,{}]" the object closes, then the array step sees "]" and
        // closes too.
        first = false;
        continue;
      }
      // The key and colon are consumed here so that the outer loop can start at a value for
      // objects and arrays alike.
      if (object && (!parse_string(text, scratch) || !read_colon())) return false;
      break;
    }
  }
}

bool Reader::capture_value(RawValue& out) {
  if (failed_) return false;
  skip_ws();
  out.offset = pos_;
  // Taken before the value's own brackets use up levels, so a replay enters them with the same
  // budget.
  out.depth_budget = depth_;
  if (!skip_value()) return false;
  // White space was skipped before the offset was taken, so the range covers exactly the value. On
  // failure the length is not updated.
  out.length = pos_ - out.offset;
  return true;
}

}  // namespace velto::json
