// CatalogSource: the text of one catalog of a compile request. It holds the
// request's own string until the catalog is parsed; from then on it reads
// the parse's shared buffer of the same text instead (share), so that a
// compile and its cache keep one copy of each source. Reads as a
// std::string_view.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "fluent/source_span.h"

namespace velto::i18n {

class CatalogSource {
 public:
  CatalogSource() = default;
  CatalogSource(std::string text) : own_(std::move(text)) {}
  CatalogSource(std::string_view text) : own_(text) {}
  CatalogSource(const char* text) : own_(text) {}

  CatalogSource& operator=(std::string text) {
    own_ = std::move(text);
    shared_ = {};
    sharing_ = false;
    return *this;
  }
  CatalogSource& operator=(std::string_view text) { return *this = std::string(text); }
  CatalogSource& operator=(const char* text) { return *this = std::string(text); }
  CatalogSource& operator+=(std::string_view more) {
    owned() += more;
    return *this;
  }

  std::string_view view() const { return sharing_ ? shared_.text() : std::string_view(own_); }
  operator std::string_view() const { return view(); }
  const char* data() const { return view().data(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }

  // The string to fill in place (a reader's target); a shared text is
  // copied back first.
  std::string& owned() {
    if (sharing_) {
      own_ = std::string(shared_.text());
      shared_ = {};
      sharing_ = false;
    }
    return own_;
  }
  // The text as a string, moved out when owned; leaves this empty.
  std::string take() {
    std::string out = sharing_ ? std::string(shared_.text()) : std::move(own_);
    *this = std::string();
    return out;
  }
  // Reads `text` from now on, which must hold the same bytes, and frees the
  // own copy.
  void share(fluent::SourceSpanText text) {
    shared_ = std::move(text);
    sharing_ = true;
    std::string().swap(own_);
  }

  friend bool operator==(const CatalogSource& a, const CatalogSource& b) { return a.view() == b.view(); }
  friend bool operator==(const CatalogSource& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const CatalogSource& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const CatalogSource& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const CatalogSource& source) { return out << source.view(); }

 private:
  std::string own_;
  fluent::SourceSpanText shared_;
  bool sharing_ = false;
};

}  // namespace velto::i18n
