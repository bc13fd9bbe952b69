// SharedString: an immutable string shared by reference count, one pointer
// wide. Compiled records repeat a few paths, locales, kinds and ids many
// times over; each record holds a share of one copy instead of its own.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "i18n/artifact/shared_handle.h"

namespace velto::i18n {

class SharedString {
 public:
  SharedString() = default;
  SharedString(std::string_view text);
  SharedString(const std::string& text) : SharedString(std::string_view(text)) {}
  SharedString(const char* text) : SharedString(std::string_view(text)) {}

  // Never a null data pointer, as with std::string: writers may copy from it.
  std::string_view view() const {
    const Rep* rep = rep_.get();
    return rep != nullptr ? std::string_view(rep->text, rep->size) : std::string_view("", 0);
  }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  const char* data() const { return view().data(); }
  std::size_t size() const { return rep_.get() != nullptr ? rep_.get()->size : 0; }
  bool empty() const { return size() == 0; }
  void clear() { *this = SharedString(); }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    return a.rep_.get() == b.rep_.get() || a.view() == b.view();
  }
  friend bool operator==(const SharedString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedString& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SharedString& a, const char* b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const SharedString& a, const SharedString& b) {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const SharedString& a, std::string_view b) { return a.view() <=> b; }
  friend std::strong_ordering operator<=>(const SharedString& a, const std::string& b) {
    return a.view() <=> std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const SharedString& s) { return out << s.view(); }
  friend std::string operator+(std::string a, const SharedString& b) { return a.append(b.view()); }
  friend std::string operator+(const char* a, const SharedString& b) { return std::string(a).append(b.view()); }

 private:
  struct Rep {
    std::atomic<std::size_t> refs;
    std::size_t size;
    char text[1];  // size bytes, then a NUL
  };
  static void release(Rep* rep) noexcept;

  SharedHandle<Rep, &SharedString::release> rep_;  // no block for the empty string
};

// One SharedString per distinct text handed to it.
class SharedStringPool {
 public:
  const SharedString& share(std::string_view text) {
    auto found = texts_.find(text);
    if (found == texts_.end()) found = texts_.emplace(text).first;
    return *found;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  std::unordered_set<SharedString, Hash, Equal> texts_;
};

}  // namespace velto::i18n
