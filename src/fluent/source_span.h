// SourceSpanText: a string leaf of the Fluent source tree, a byte range of a
// shared immutable buffer. Every leaf of one parse shares one buffer; a leaf
// is 16 bytes (the buffer and two 32-bit offsets into it), since a parsed
// catalog holds one per name and text.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "text/utf8.h"

namespace velto::fluent {

// The most bytes one shared source may hold: leaves keep 32-bit offsets.
inline constexpr std::size_t kMaxSharedSourceBytes = 0xFFFFFFFFu;

namespace detail {
// One text shared by the leaves cut from it, counted by hand so that a leaf
// needs one pointer. `base` is the source offset of the text's first byte.
struct SharedText {
  std::atomic<std::size_t> refs{1};
  std::uint64_t base = 0;
  std::string text;
};
}  // namespace detail

class SourceSpanText {
 public:
  // An empty span; it holds no buffer, so making one costs nothing.
  SourceSpanText() = default;
  SourceSpanText(const SourceSpanText& other) noexcept
      : shared_(other.shared_), start_(other.start_), end_(other.end_) {
    if (shared_ != nullptr) shared_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SourceSpanText(SourceSpanText&& other) noexcept : shared_(other.shared_), start_(other.start_), end_(other.end_) {
    other.shared_ = nullptr;
    other.start_ = other.end_ = 0;
  }
  SourceSpanText& operator=(const SourceSpanText& other) noexcept {
    SourceSpanText copy(other);
    swap(copy);
    return *this;
  }
  SourceSpanText& operator=(SourceSpanText&& other) noexcept {
    SourceSpanText taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~SourceSpanText() {
    if (shared_ != nullptr && shared_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) release(shared_);
  }

  // A leaf that owns its text alone, as read back from the [text, start, end]
  // form; the caller has checked that end - start == text.size().
  static SourceSpanText detached(std::string_view text, std::uint64_t start, std::uint64_t end);

  // Inline: the resolver reads leaves on every format call.
  std::string_view text() const {
    const std::string_view all = buffer();
    // Spans are only made by the parse and the checked reader, so a broken
    // range is a bug in this module: report it on the internal-failure path.
    if (start_ > end_ || end_ > all.size() || !utf8::is_char_boundary(all, start_) ||
        !utf8::is_char_boundary(all, end_)) [[unlikely]] {
      broken_range();
    }
    return std::string_view(all.data() + start_, end_ - start_);
  }
  std::uint64_t start() const { return source_offset() + start_; }
  std::uint64_t end() const { return source_offset() + end_; }
  std::uint64_t source_offset() const { return shared_ != nullptr ? shared_->base : 0; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - start_); }
  bool empty() const { return end_ == start_; }

  // Bytes a..b of this span's text, sharing the buffer.
  SourceSpanText subspan(std::size_t a, std::size_t b) const;

  // Moves end back over trailing spaces, carriage returns and line feeds.
  void trim_trailing_blank();

  // The whole buffer, for callers that need the text the offsets index.
  std::string_view buffer() const { return shared_ != nullptr ? std::string_view(shared_->text) : std::string_view(); }

  friend bool operator==(const SourceSpanText& a, const SourceSpanText& b) { return a.text() == b.text(); }

 private:
  friend SourceSpanText new_shared_source(std::string text);
  SourceSpanText(detail::SharedText* shared, std::uint32_t start, std::uint32_t end)
      : shared_(shared), start_(start), end_(end) {}
  void swap(SourceSpanText& other) noexcept {
    std::swap(shared_, other.shared_);
    std::swap(start_, other.start_);
    std::swap(end_, other.end_);
  }

  [[noreturn, gnu::cold]] static void broken_range();
  static void release(detail::SharedText* shared) noexcept;

  detail::SharedText* shared_ = nullptr;
  std::uint32_t start_ = 0;  // offsets into the shared text
  std::uint32_t end_ = 0;
};

// Takes the text as a new shared buffer (copied from a view, moved from a
// string); the span covers all of it. A text longer than
// kMaxSharedSourceBytes throws std::length_error.
SourceSpanText new_shared_source(std::string text);
// Checks the size before copying, so an oversized text fails without a copy.
SourceSpanText new_shared_source(std::string_view text);
inline SourceSpanText new_shared_source(const char* text) { return new_shared_source(std::string(text)); }

}  // namespace velto::fluent
