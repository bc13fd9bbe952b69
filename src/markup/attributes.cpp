/*
 * Walks a tag's text from left to right, handing out one attribute per call to next() as views
 * into that text. A pass of the loop cuts out a name, looks for a quoted value and asks repeated()
 * about the name. The position and the names met persist between calls, so a reader serves a
 * single walk.
 */
#include "markup/attributes.h"

#include <algorithm>

#include "markup/scan.h"

namespace velto::markup {

bool AttributeReader::repeated(std::string_view name) {
  if (!seen_set_.empty()) return !seen_set_.insert(name).second;
  auto seen_end = seen_.begin() + static_cast<std::ptrdiff_t>(seen_count_);
  if (std::find(seen_.begin(), seen_end, name) != seen_end) return true;
  if (seen_count_ < kListLimit) {
    seen_[seen_count_++] = name;
  } else {
    // The 17th distinct name moves the full list into the set; from then on the set is non-empty
    // and answers alone.
    seen_set_.insert(seen_.begin(), seen_.end());
    seen_set_.insert(name);
  }
  return false;
}

bool AttributeReader::next(Attribute& out) {
  const std::size_t n = text_.size();
  while (true) {
    while (pos_ < n && is_xml_space(text_[pos_])) ++pos_;
    if (pos_ >= n) return false;

    std::size_t name_begin = pos_;
    while (pos_ < n && !is_xml_space(text_[pos_]) && text_[pos_] != '=') ++pos_;
    std::string_view name = text_.substr(name_begin, pos_ - name_begin);

    std::size_t at = pos_;
    while (at < n && is_xml_space(text_[at])) ++at;
    bool well_formed = false;
    std::string_view value;
    if (at < n && text_[at] == '=') {
      ++at;
      while (at < n && is_xml_space(text_[at])) ++at;
      if (at < n && (text_[at] == '"' || text_[at] == '\'')) {
        std::size_t close = text_.find(text_[at], at + 1);
        if (close == std::string_view::npos) {
          pos_ = n;
        } else {
          value = text_.substr(at + 1, close - at - 1);
          well_formed = true;
          pos_ = close + 1;
        }
      } else {
        while (at < n && !is_xml_space(text_[at])) ++at;
        pos_ = at;
      }
    }
    // Without `=` the next attribute starts right after the name.

    bool is_repeat = repeated(name);
    // The name was recorded before this test, so a malformed attribute still blocks later ones:
    // `a=1 a="2"` yields nothing.
    if (well_formed && !is_repeat && !name.empty()) {
      out = Attribute{name, value};
      return true;
    }
  }
}

}  // namespace velto::markup
