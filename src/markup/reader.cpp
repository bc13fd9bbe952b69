/*
 * Splits markup into events, one per call to next(), which picks a read routine by the byte at
 * pos_. A routine that succeeds moves pos_ past its construct and returns views into the input.
 * Start tags push their name on open_ and end tags pop it, which is how unmatched and mismatched
 * end tags are found. A raw-text start tag leaves its name in raw_text_name_ for the following
 * call, which then reads the body before anything else. The first failure is latched, and later
 * calls only repeat it.
 */
#include "markup/reader.h"

#include <cstring>

#include "markup/html_names.h"
#include "markup/scan.h"
#include "text/ascii.h"

namespace velto::markup {
namespace {

constexpr std::size_t npos = std::string_view::npos;

}  // namespace

Reader::Reader(std::string_view input, ReaderOptions options) : in_(input), options_(options) {
  // A leading byte order mark is skipped but still counted, so the first event after one has
  // offset 3.
  if (starts_with_at(in_, 0, "\xEF\xBB\xBF")) pos_ = 3;
}

// Leaves error_.expected and error_.found alone; a caller that reports names must set them first.
Event Reader::fail(ReadErrorKind kind, std::size_t offset) {
  failed_ = true;
  error_.kind = kind;
  error_.offset = offset;
  return Event{EventKind::Error, {}, 0, offset};
}

std::size_t Reader::find_lt(std::size_t from) {
  // A cached hit at or after `from` is still the nearest one only because callers never ask for an
  // earlier position than before. A miss is stored as the input size, so text without `<` is
  // scanned for it once, not again at each `&`.
  if (next_lt_ < static_cast<std::int64_t>(from)) {
    std::size_t hit = find_char(in_, '<', from);
    next_lt_ = static_cast<std::int64_t>(hit == npos ? in_.size() : hit);
  }
  return static_cast<std::size_t>(next_lt_);
}

std::size_t Reader::find_amp(std::size_t from) {
  if (next_amp_ < static_cast<std::int64_t>(from)) {
    std::size_t hit = find_char(in_, '&', from);
    next_amp_ = static_cast<std::int64_t>(hit == npos ? in_.size() : hit);
  }
  return static_cast<std::size_t>(next_amp_);
}

Event Reader::next() {
  if (failed_) return Event{EventKind::Error, {}, 0, error_.offset};
  if (!raw_text_name_.empty()) {
    // An empty body, as in `<script></script>`, gives no event; control falls through to the end
    // tag.
    Event body = read_raw_text_body();
    if (!body.text.empty()) return body;
  }
  if (pos_ >= in_.size()) return Event{EventKind::Eof, {}, 0, in_.size()};
  char c = in_[pos_];
  if (c == '<') return read_markup(pos_);
  if (c == '&') return read_reference(pos_);
  std::size_t start = pos_;
  std::size_t end = std::min(find_lt(start), find_amp(start));
  pos_ = end;
  return Event{EventKind::Text, in_.substr(start, end - start), 0, start};
}

Event Reader::read_reference(std::size_t amp) {
  // The `;` must come before the next `<` or `&`: `&a &b;` gives the text `&a ` and then the
  // reference `b`.
  std::size_t limit = std::min(find_lt(amp + 1), find_amp(amp + 1));
  const void* semi = std::memchr(in_.data() + amp + 1, ';', limit - (amp + 1));
  if (semi != nullptr) {
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(semi) - in_.data());
    pos_ = at + 1;
    return Event{EventKind::Reference, in_.substr(amp + 1, at - amp - 1), 0, amp};
  }
  pos_ = limit;
  return Event{EventKind::Text, in_.substr(amp, limit - amp), 0, amp};
}

Event Reader::read_raw_text_body() {
  std::string_view name = raw_text_name_;
  // Cleared first, so that the next call returns to ordinary reading.
  raw_text_name_ = {};
  std::size_t start = pos_;
  std::size_t end = find_raw_text_close(in_, start, name);
  // Without a matching end tag the rest of the input is the body.
  if (end == npos) end = in_.size();
  pos_ = end;
  return Event{EventKind::Text, in_.substr(start, end - start), 0, start};
}

Event Reader::read_markup(std::size_t lt) {
  if (lt + 1 >= in_.size()) return fail(ReadErrorKind::TagNotClosed, lt);
  switch (in_[lt + 1]) {
    case '!': return read_bang(lt);
    case '?': return read_question(lt);
    case '/': return read_end_tag(lt);
    default: return read_start_tag(lt);
  }
}

Event Reader::read_bang(std::size_t lt) {
  std::size_t at = lt + 2;
  if (at >= in_.size()) return fail(ReadErrorKind::UnknownSymbol, lt);
  char c = in_[at];
  if (c == '-') {
    if (!starts_with_at(in_, lt, "<!--")) return fail(ReadErrorKind::CommentNotClosed, lt);
    // The search starts behind the opening `<!--`, so its dashes cannot also serve as the closing
    // ones in `<!-->`.
    std::size_t close = in_.find("-->", lt + 4);
    if (close == npos) return fail(ReadErrorKind::CommentNotClosed, lt);
    pos_ = close + 3;
    return Event{EventKind::Comment, in_.substr(lt + 4, close - lt - 4), 0, lt};
  }
  if (c == '[') {
    if (!starts_with_at(in_, lt, "<![CDATA[")) return fail(ReadErrorKind::CDataNotClosed, lt);
    std::size_t close = in_.find("]]>", lt + 9);
    if (close == npos) return fail(ReadErrorKind::CDataNotClosed, lt);
    pos_ = close + 3;
    return Event{EventKind::CData, in_.substr(lt + 9, close - lt - 9), 0, lt};
  }
  if (c == 'D' || c == 'd') {
    if (in_.size() - at < 7 || !ascii::iequals(in_.substr(at, 7), "doctype")) {
      return fail(ReadErrorKind::DocTypeNotClosed, lt);
    }
    std::size_t body = at + 7;
    // Counts nested `<`, so in `<!DOCTYPE a [<!ELEMENT b ANY>]>` the inner `>` only brings the
    // level from 1 back to 0 and the last one ends the construct.
    std::size_t level = 0;
    std::size_t i = body;
    for (; i < in_.size(); ++i) {
      if (in_[i] == '<') {
        ++level;
      } else if (in_[i] == '>') {
        if (level == 0) break;
        --level;
      }
    }
    if (i >= in_.size()) return fail(ReadErrorKind::DocTypeNotClosed, lt);
    std::size_t content = body;
    while (content < i && is_xml_space(in_[content])) ++content;
    if (content == i) return fail(ReadErrorKind::DocTypeWithoutName, lt);
    pos_ = i + 1;
    return Event{EventKind::DocType, in_.substr(content, i - content), 0, lt};
  }
  return fail(ReadErrorKind::UnknownSymbol, lt);
}

Event Reader::read_question(std::size_t lt) {
  std::size_t at = lt + 2;
  while ((at = find_char(in_, '>', at)) != npos) {
    if (in_[at - 1] == '?') {
      // `<?>`: the only `?` is the opening one.
      if (at - 1 == lt + 1) return fail(ReadErrorKind::ProcessingInstructionNotClosed, lt);
      std::string_view text = in_.substr(lt + 2, at - 1 - (lt + 2));
      pos_ = at + 1;
      // The target must be exactly `xml`: `<?xml-stylesheet ...?>` stays a processing instruction.
      bool declaration =
          text.size() >= 3 && text.compare(0, 3, "xml") == 0 && (text.size() == 3 || is_html_space(text[3]));
      return Event{declaration ? EventKind::Declaration : EventKind::ProcessingInstruction, text, 0, lt};
    }
    ++at;
  }
  return fail(ReadErrorKind::ProcessingInstructionNotClosed, lt);
}

std::size_t Reader::find_tag_end(std::size_t from) const {
  std::size_t at = from;
  for (;;) {
    std::size_t gt = find_char(in_, '>', at);
    if (gt == npos) return npos;
    // If a quote opens before this `>`, the search resumes after the closing quote: in `<a b=">">`
    // the first `>` is passed over and the second returned. A quote left open means no end.
    std::size_t quote = at;
    while (quote < gt && in_[quote] != '"' && in_[quote] != '\'') ++quote;
    if (quote == gt) return gt;
    std::size_t close = find_char(in_, in_[quote], quote + 1);
    if (close == npos) return npos;
    at = close + 1;
  }
}

Event Reader::read_end_tag(std::size_t lt) {
  std::size_t gt = find_tag_end(lt + 2);
  if (gt == npos) return fail(ReadErrorKind::TagNotClosed, lt);
  std::string_view name = in_.substr(lt + 2, gt - lt - 2);
  while (!name.empty() && is_xml_space(name.back())) name.remove_suffix(1);
  pos_ = gt + 1;
  while (!open_.empty() && open_.back().is_void && open_.back().name != name) open_.pop_back();
  // Void elements the tag does not name are popped by now: in `<p><br></p>` the `br` is gone and
  // `p` is next to close.
  if (open_.empty()) {
    error_.found.assign(name);
    return fail(ReadErrorKind::UnmatchedEndTag, lt);
  }
  // Views the input, not the stack entry, so it outlives the pop.
  std::string_view expected = open_.back().name;
  open_.pop_back();
  // Without the check an end tag closes the innermost remaining element whatever its name.
  if (options_.check_end_names && expected != name) {
    error_.expected.assign(expected);
    error_.found.assign(name);
    return fail(ReadErrorKind::MismatchedEndTag, lt);
  }
  return Event{EventKind::End, name, name.size(), lt};
}

Event Reader::read_start_tag(std::size_t lt) {
  std::size_t gt = find_tag_end(lt + 1);
  if (gt == npos) return fail(ReadErrorKind::TagNotClosed, lt);
  std::string_view text = in_.substr(lt + 1, gt - lt - 1);
  pos_ = gt + 1;
  bool empty = !text.empty() && text.back() == '/';
  // Done before the name is measured, or `<br/>` would be named `br/`.
  if (empty) text.remove_suffix(1);
  std::size_t name_len = 0;
  while (name_len < text.size() && !is_xml_space(text[name_len])) ++name_len;
  Event event{empty ? EventKind::Empty : EventKind::Start, text, name_len, lt};
  if (empty) return event;
  std::string_view name = event.name();
  const bool is_void = options_.html_void_elements && is_void_element(name);
  // Void elements are pushed too, so that an explicit `</br>` finds one to close; open_count()
  // includes them until an end tag removes them.
  open_.push_back(OpenElement{name, is_void});
  if (is_void) return event;
  if (options_.html_raw_text_elements && is_raw_text_element(name)) raw_text_name_ = name;
  return event;
}

}  // namespace velto::markup
