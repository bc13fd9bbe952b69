#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "markup/event.h"
#include "markup/read_error.h"

namespace velto::markup {

struct ReaderOptions {
  // End tags must repeat the name of the element they close, byte for byte.
  bool check_end_names = false;
  // HTML void elements (br, img, ...) need no end tag: an end tag that does
  // not name the innermost open void element closes that element first. An
  // end tag that names one closes it; any other end tag (a stray `</br>`
  // included) is matched against the open elements as usual.
  bool html_void_elements = false;
  // The bodies of script, style, textarea and title are one text event up to
  // their own end tag, so code such as `a<b` is never read as a tag.
  bool html_raw_text_elements = false;
};

// Incremental event reader over borrowed UTF-8 markup. Lenient in the way
// rendered HTML needs: an `&` without `;` is text, comments are not checked,
// elements left open at the end are fine. Every event borrows the input.
class Reader {
 public:
  explicit Reader(std::string_view input, ReaderOptions options = {});

  // The next event; Eof at the end (repeatedly), Error once something is
  // rejected (repeatedly, with error() describing it).
  Event next();

  const ReadError& error() const { return error_; }

  // Names currently waiting for an end tag.
  std::size_t open_count() const { return open_.size(); }

 private:
  Event read_markup(std::size_t lt);
  Event read_bang(std::size_t lt);
  Event read_question(std::size_t lt);
  Event read_end_tag(std::size_t lt);
  Event read_start_tag(std::size_t lt);
  Event read_reference(std::size_t amp);
  Event read_raw_text_body();
  Event fail(ReadErrorKind kind, std::size_t offset);

  // End of a tag: the first `>` after `from` outside quotes, or npos.
  std::size_t find_tag_end(std::size_t from) const;
  std::size_t find_lt(std::size_t from);
  std::size_t find_amp(std::size_t from);

  std::string_view in_;
  std::size_t pos_ = 0;
  ReaderOptions options_;
  struct OpenElement {
    std::string_view name;
    bool is_void;  // closed by any end tag that does not name it
  };
  std::vector<OpenElement> open_;
  ReadError error_;
  bool failed_ = false;
  std::string_view raw_text_name_;  // set right after a raw-text start tag
  // Cached memchr results; valid while >= the position asked for.
  std::int64_t next_lt_ = -1;
  std::int64_t next_amp_ = -1;
};

}  // namespace velto::markup
