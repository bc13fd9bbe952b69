// The template syntax tree: plain values that the parser builds and the
// compiler, validator and formatter read. No Python in here; src/py/ wraps
// each record in a Python class.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "text/line_index.h"

namespace velto::template_parser {

// Deepest nesting of node bodies a tree may have. Copying, comparing,
// printing and freeing a tree loop rather than recurse (tree_walks.cpp,
// debug_form.cpp), so they need no stack per level; the compile and format
// walks recurse once per level, so everything that builds trees (the
// parser, the Python constructors) refuses deeper input.
inline constexpr std::size_t kMaxNodeDepth = 1000;

using velto::LineCol;

// Immutable text that token texts share: the source of one parse, or the
// text of a token made elsewhere; its bytes follow it. Freed with its last
// user. The count is not atomic: a tree is used by one thread at a time (its
// Python objects under the interpreter lock), and every token of a parse
// counts on the one source block.
struct TextBlock;

// A token's positions in 64 bits: what a token made from Python may hold. A
// parse's positions always fit the token's own 32-bit fields.
struct TokenPositions {
  std::uint64_t start_index = 0;
  std::uint64_t end_index = 0;
  LineCol line_col;
  friend bool operator==(const TokenPositions&, const TokenPositions&) = default;
};

struct TextBlock {
  std::size_t refs;
  std::size_t size;
  TokenPositions* wide = nullptr;  // see Token::with_positions
};

// Longest token text: offsets and sizes are kept in 32 bits.
inline constexpr std::size_t kMaxTokenTextBytes = 0xFFFFFFFFu;

// The text of a token: reads as a std::string_view into storage it keeps
// alive. Tokens of one parse view the parse's source, so they copy no text;
// text from anywhere else (a std::string, a literal, a view) is copied into
// storage of its own, so no token ever points into a caller's buffer.
// 16 bytes: a text holds at most 4 GiB (the grammar refuses larger input).
class TokenText {
 public:
  using size_type = std::size_t;
  static constexpr size_type npos = std::string_view::npos;

  TokenText() noexcept = default;
  TokenText(std::string_view text);                                          // NOLINT: copies, like std::string would
  TokenText(const std::string& text) : TokenText(std::string_view(text)) {}  // NOLINT
  TokenText(const char* text) : TokenText(std::string_view(text)) {}         // NOLINT
  TokenText(const TokenText& o) noexcept : block_(o.block_), offset_(o.offset_), size_(o.size_) { retain(); }
  TokenText(TokenText&& o) noexcept : block_(o.block_), offset_(o.offset_), size_(o.size_) {
    o.block_ = nullptr;
    o.offset_ = o.size_ = 0;
  }
  TokenText& operator=(const TokenText& o) noexcept {
    TokenText copy(o);
    swap(copy);
    return *this;
  }
  TokenText& operator=(TokenText&& o) noexcept {
    TokenText moved(std::move(o));
    swap(moved);
    return *this;
  }
  ~TokenText() { release(); }

  std::string_view view() const noexcept {
    return block_ ? std::string_view(reinterpret_cast<const char*>(block_ + 1) + offset_, size_)
                  : std::string_view("", 0);
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: reads as a view
  std::string str() const { return std::string(view()); }

  // The reading side of std::string_view.
  const char* data() const noexcept { return view().data(); }
  size_type size() const noexcept { return size_; }
  size_type length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // For i < size(), so the text has a block: read it there, not through the
  // empty text's literal, which -O3 sees indexed on its own path.
  char operator[](size_type i) const noexcept { return reinterpret_cast<const char*>(block_ + 1)[offset_ + i]; }
  char front() const noexcept { return view().front(); }
  char back() const noexcept { return view().back(); }
  std::string_view::const_iterator begin() const noexcept { return view().begin(); }
  std::string_view::const_iterator end() const noexcept { return view().end(); }
  std::string_view substr(size_type pos = 0, size_type n = npos) const { return view().substr(pos, n); }
  template <class... A>
  size_type find(A&&... a) const noexcept {
    return view().find(std::forward<A>(a)...);
  }
  template <class... A>
  size_type rfind(A&&... a) const noexcept {
    return view().rfind(std::forward<A>(a)...);
  }
  template <class... A>
  size_type find_first_of(A&&... a) const noexcept {
    return view().find_first_of(std::forward<A>(a)...);
  }
  template <class... A>
  size_type find_first_not_of(A&&... a) const noexcept {
    return view().find_first_not_of(std::forward<A>(a)...);
  }
  template <class... A>
  size_type find_last_of(A&&... a) const noexcept {
    return view().find_last_of(std::forward<A>(a)...);
  }
  template <class... A>
  size_type find_last_not_of(A&&... a) const noexcept {
    return view().find_last_not_of(std::forward<A>(a)...);
  }
  template <class A>
  bool starts_with(A&& a) const noexcept {
    return view().starts_with(std::forward<A>(a));
  }
  template <class A>
  bool ends_with(A&& a) const noexcept {
    return view().ends_with(std::forward<A>(a));
  }
  template <class... A>
  int compare(A&&... a) const noexcept {
    return view().compare(std::forward<A>(a)...);
  }

  // Bytes [pos, pos + n) of this text (clamped like substr), sharing its storage.
  TokenText sub(size_type pos, size_type n = npos) const;
  // `part`, a range inside this text, sharing its storage; a copy when
  // `part` lies elsewhere.
  TokenText view_of(std::string_view part) const;

  void swap(TokenText& o) noexcept {
    std::swap(block_, o.block_);
    std::swap(offset_, o.offset_);
    std::swap(size_, o.size_);
  }

  friend bool operator==(const TokenText& a, const TokenText& b) noexcept { return a.view() == b.view(); }
  template <class S>
  requires(std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, TokenText>) friend bool operator==(
      const TokenText& a, const S& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend auto operator<=>(const TokenText& a, const TokenText& b) noexcept { return a.view() <=> b.view(); }
  template <class S>
  requires(std::is_convertible_v<const S&, std::string_view> && !std::is_same_v<S, TokenText>) friend auto operator<=>(
      const TokenText& a, const S& b) noexcept {
    return a.view() <=> std::string_view(b);
  }

  // The positions kept with this text's own block (Token::with_positions).
  const TokenPositions* wide_positions() const noexcept { return block_ ? block_->wide : nullptr; }
  // A copy of `text` in a block of its own, empty or not, holding `positions`.
  static TokenText with_wide_positions(std::string_view text, const TokenPositions& positions);

 private:
  void retain() const noexcept {
    if (block_) ++block_->refs;
  }
  void release() noexcept {
    if (block_ && --block_->refs == 0) free_block(block_);
    block_ = nullptr;
  }
  static void free_block(TextBlock* block) noexcept;
  // A state no text has (no block, yet an offset): the mark of an absent
  // OptionalToken. It reads as the empty text.
  friend class OptionalToken;
  static TokenText absent_mark() noexcept {
    TokenText t;
    t.offset_ = 1;
    return t;
  }
  bool is_absent_mark() const noexcept { return !block_ && offset_ != 0; }
  TextBlock* block_ = nullptr;
  std::uint32_t offset_ = 0;
  std::uint32_t size_ = 0;
};

// In the header: every token of a parse is made through it.
inline TokenText TokenText::view_of(std::string_view part) const {
  if (part.empty()) return TokenText();
  const std::string_view whole = view();
  if (!block_ || part.data() < whole.data() || part.data() + part.size() > whole.data() + whole.size())
    return TokenText(part);
  TokenText out;
  out.block_ = block_;
  retain();
  out.offset_ = offset_ + static_cast<std::uint32_t>(part.data() - whole.data());
  out.size_ = static_cast<std::uint32_t>(part.size());
  return out;
}

// Written as its text (test output, logs).
std::ostream& operator<<(std::ostream& os, const TokenText& text);

// Largest token offset, line or column a token keeps in its own 32-bit
// fields. The grammar refuses a text of 4 GiB or more before any token of it
// is made, so positions in a parse are below this; a token made from Python
// may hold up to 2^64 - 1, kept beside its text (Token::with_positions).
inline constexpr std::uint64_t kMaxTokenPosition = 0xFFFFFFFFu;

// A token's 1-based line and column in 32 bits each (text::LineCol, which
// other libraries share, keeps 64). Made from a LineCol implicitly; `wide()`
// gives one back.
struct TokenLineCol {
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  constexpr TokenLineCol() = default;
  constexpr TokenLineCol(std::uint32_t l, std::uint32_t c) : line(l), column(c) {}
  // Positions of a parse fit (see kMaxTokenPosition); anything larger is
  // held at the bound rather than wrapped.
  constexpr TokenLineCol(const LineCol& lc)  // NOLINT: converts implicitly
      : line(narrow(lc.line)), column(narrow(lc.column)) {}
  constexpr LineCol wide() const { return LineCol{line, column}; }
  friend bool operator==(const TokenLineCol&, const TokenLineCol&) = default;

 private:
  static constexpr std::uint32_t narrow(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, kMaxTokenPosition));
  }
};

// Written as "(line, column)" (test output).
std::ostream& operator<<(std::ostream& os, const TokenLineCol& lc);

// One section of the template source: its text, half-open UTF-8 byte offsets
// into the complete source, and the 1-based line/column (in characters) of
// its start. 32 bytes: a parse holds many.
//
// The position fields are exact for the tokens of a parse only. Code that
// reads a tree Python may have built (the compiler, the Python classes, the
// debug form) reads positions(), and changes a token's text with
// with_content(), so that positions past 32 bits stay whole.
struct Token {
  TokenText content;
  std::uint32_t start_index = 0;
  std::uint32_t end_index = 0;
  TokenLineCol line_col;

  // A token with these positions. One past 32 bits (only a token made from
  // Python has one) is kept with a copy of its text, and the token's own
  // fields then all read kMaxTokenPosition.
  static Token with_positions(TokenText content, const TokenPositions& positions);
  // This token's positions with another text.
  Token with_content(TokenText text) const { return with_positions(std::move(text), positions()); }
  // The positions as made.
  TokenPositions positions() const {
    if (start_index == kMaxTokenPosition && end_index == kMaxTokenPosition && line_col.line == kMaxTokenPosition &&
        line_col.column == kMaxTokenPosition)
      if (const TokenPositions* wide = content.wide_positions()) return *wide;
    return {start_index, end_index, line_col.wide()};
  }
  friend bool operator==(const Token& a, const Token& b) {
    return a.content == b.content && a.positions() == b.positions();
  }
};

// An optional token in a token's 32 bytes: absence is marked in its text.
// Reads like std::optional<Token> and converts to one.
class OptionalToken {
 public:
  using value_type = Token;

  OptionalToken() noexcept { t_.content = TokenText::absent_mark(); }
  OptionalToken(std::nullopt_t) noexcept : OptionalToken() {}       // NOLINT: converts implicitly
  OptionalToken(Token t) noexcept : t_(std::move(t)) {}             // NOLINT: converts implicitly
  OptionalToken(const std::optional<Token>& o) : OptionalToken() {  // NOLINT: converts implicitly
    if (o) t_ = *o;
  }
  OptionalToken(const OptionalToken&) = default;
  // A moved-from optional keeps saying whether it held a value, as std::optional does.
  OptionalToken(OptionalToken&& o) noexcept : t_(std::move(o.t_)) {
    if (!has_value()) o.reset();
  }
  OptionalToken& operator=(const OptionalToken&) = default;
  OptionalToken& operator=(OptionalToken&& o) noexcept {
    OptionalToken moved(std::move(o));
    std::swap(t_, moved.t_);
    return *this;
  }
  OptionalToken& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  ~OptionalToken() = default;

  bool has_value() const noexcept { return !t_.content.is_absent_mark(); }
  explicit operator bool() const noexcept { return has_value(); }
  void reset() noexcept { t_ = Token{TokenText::absent_mark(), 0, 0, {}}; }
  const Token& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return t_;
  }
  const Token& operator*() const noexcept { return t_; }
  Token& operator*() noexcept { return t_; }
  const Token* operator->() const noexcept { return &t_; }
  Token* operator->() noexcept { return &t_; }
  operator std::optional<Token>() const {  // NOLINT: reads as one
    return has_value() ? std::optional<Token>(t_) : std::nullopt;
  }
  friend bool operator==(const OptionalToken& a, const OptionalToken& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.t_ == b.t_);
  }

 private:
  Token t_;
};

// An optional code point in 4 bytes (code points stop at 0x10FFFF). Reads
// like std::optional<char32_t> and converts to one.
class OptionalChar {
 public:
  using value_type = char32_t;

  constexpr OptionalChar() noexcept = default;
  constexpr OptionalChar(std::nullopt_t) noexcept {}                                  // NOLINT: converts implicitly
  constexpr OptionalChar(char32_t c) noexcept : c_(c) {}                              // NOLINT: converts implicitly
  constexpr OptionalChar(std::optional<char32_t> c) noexcept : c_(c ? *c : kNone) {}  // NOLINT
  constexpr bool has_value() const noexcept { return c_ != kNone; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  constexpr void reset() noexcept { c_ = kNone; }
  constexpr char32_t operator*() const noexcept { return c_; }
  char32_t value() const {
    if (!has_value()) throw std::bad_optional_access();
    return c_;
  }
  constexpr operator std::optional<char32_t>() const noexcept {  // NOLINT: reads as one
    return has_value() ? std::optional<char32_t>(c_) : std::nullopt;
  }
  friend constexpr bool operator==(OptionalChar, OptionalChar) = default;

 private:
  static constexpr char32_t kNone = 0xFFFFFFFF;
  char32_t c_ = kNone;
};

// A growable array that read-only lists share: a parse appends to it and
// hands out slices of it. Counted like TokenText (not atomic, same reason).
template <class T>
class SharedArray {
 public:
  SharedArray() = default;
  static SharedArray make() {
    SharedArray a;
    a.b_ = new Block{1, {}};
    return a;
  }
  SharedArray(const SharedArray& o) noexcept : b_(o.b_) {
    if (b_) ++b_->refs;
  }
  SharedArray(SharedArray&& o) noexcept : b_(o.b_) { o.b_ = nullptr; }
  SharedArray& operator=(SharedArray o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~SharedArray() {
    if (b_ && --b_->refs == 0) delete b_;
  }

  explicit operator bool() const { return b_ != nullptr; }
  // The items; only the one that builds the array changes them.
  std::vector<T>& items() const { return b_->items; }

 private:
  struct Block {
    std::size_t refs;
    std::vector<T> items;
  };
  Block* b_ = nullptr;
};

// Slice bounds are kept in 32 bits: a list longer than that is refused.
inline std::uint32_t list_bound(std::size_t n) {
  if (n > 0xFFFFFFFFu) throw std::length_error("list too long");
  return static_cast<std::uint32_t>(n);
}

// A token of a document-order array of variable occurrences, with the depth
// of the node that leaves it out of its used variables (-1: none does).
struct TokenOccurrence {
  Token token;
  std::int64_t removed_at = -1;
};

// A read-only list of tokens that may share its storage with other lists.
// The used variables of every node and body of one parsed template are
// slices of one occurrence array, read through a depth filter, so a deep
// tree holds each occurrence once instead of once per enclosing level.
class TokenList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Token;
    using difference_type = std::ptrdiff_t;
    using pointer = const Token*;
    using reference = const Token&;

    const_iterator() = default;
    const_iterator(const TokenOccurrence* at, const TokenOccurrence* end, std::int64_t depth)
        : at_(at), end_(end), depth_(depth) {
      skip();
    }
    reference operator*() const { return at_->token; }
    pointer operator->() const { return &at_->token; }
    const_iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

   private:
    void skip() {
      while (at_ != end_ && at_->removed_at >= depth_) ++at_;
    }
    const TokenOccurrence* at_ = nullptr;
    const TokenOccurrence* end_ = nullptr;
    std::int64_t depth_ = 0;
  };

  TokenList() = default;
  TokenList(std::vector<Token> tokens);  // NOLINT: a plain list converts implicitly

  // Occurrences [begin, end) of `all` whose `removed_at` is below `depth`.
  static TokenList slice(SharedArray<TokenOccurrence> all, std::size_t begin, std::size_t end, std::int64_t depth);

  const_iterator begin() const;
  const_iterator end() const;
  bool empty() const { return begin() == end(); }
  std::size_t size() const;                      // counts: linear in the slice
  const Token& operator[](std::size_t i) const;  // linear in the slice
  std::vector<Token> to_vector() const;

  friend bool operator==(const TokenList& a, const TokenList& b);

 private:
  SharedArray<TokenOccurrence> all_;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
  std::int32_t depth_ = 0;  // node depths stay below kMaxNodeDepth
};

// Storage that the node and expression boxes of one parse share: boxes are
// taken in order from a few large chunks, never move, and the chunks are
// freed together once the last box taken from them is gone (the parse holds
// one count while it builds). Counted like TokenText (not atomic, same reason).
class BoxArena {
 public:
  // A new arena holding one count, the maker's.
  static BoxArena* make();
  BoxArena(const BoxArena&) = delete;
  BoxArena& operator=(const BoxArena&) = delete;

  // `bytes` of storage aligned to 8, with one count for it.
  void* take(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(end_ - at_) < bytes) grow(bytes);
    void* out = at_;
    at_ += bytes;
    ++refs_;
    return out;
  }
  void retain() noexcept { ++refs_; }
  void release() noexcept {
    if (--refs_ == 0) free_all();
  }

 private:
  BoxArena() = default;
  ~BoxArena() = default;
  void grow(std::size_t bytes);
  void free_all() noexcept;
  struct Chunk {
    Chunk* next;
    std::size_t size;
  };
  Chunk* chunks_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
  std::size_t refs_ = 1;
};

// A count on a BoxArena held by whoever builds in it.
class BoxArenaRef {
 public:
  BoxArenaRef() : a_(BoxArena::make()) {}
  BoxArenaRef(const BoxArenaRef&) = delete;
  BoxArenaRef& operator=(const BoxArenaRef&) = delete;
  ~BoxArenaRef() { a_->release(); }
  BoxArena& operator*() const { return *a_; }

 private:
  BoxArena* a_;
};

struct Node;
template <class T>
class OutOfLine;
// A node's copy, and the freeing of everything below it, made with loops
// (tree_walks.cpp): node boxes use them, so that no copy or free of a tree
// recurses once per level. The free leaves `n` without body elements.
OutOfLine<Node> copy_node_tree(const Node& n);
void free_node_tree(Node& n) noexcept;

// A value kept out of line, so that a list of elements stays small whatever
// its largest kind is. Copies are deep (and on the heap); comparison compares
// the values. A box made by `in` lives in a BoxArena and keeps it alive.
template <class T>
class OutOfLine {
  static_assert(alignof(T) <= 8, "boxes align to 8 after their header");

 public:
  OutOfLine() : p_(on_heap()) {}
  OutOfLine(T&& value) : p_(on_heap(std::move(value))) {}  // NOLINT: converts implicitly
  OutOfLine(const T& value) : p_(on_heap(value)) {}        // NOLINT: converts implicitly
  OutOfLine(const OutOfLine& o) : p_(o.p_ ? copy_of(*o.p_) : nullptr) {}
  OutOfLine(OutOfLine&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  OutOfLine& operator=(const OutOfLine& o) {
    if (this != &o) {
      OutOfLine copy(o);
      std::swap(p_, copy.p_);
    }
    return *this;
  }
  OutOfLine& operator=(OutOfLine&& o) noexcept {
    OutOfLine moved(std::move(o));
    std::swap(p_, moved.p_);
    return *this;
  }
  ~OutOfLine() {
    if (p_) destroy(p_);
  }

  // A box in `arena`, its value built from `args`.
  template <class... A>
  static OutOfLine in(BoxArena& arena, A&&... args) {
    void* raw = arena.take(sizeof(Header) + sizeof(T));
    auto* h = new (raw) Header{&arena};
    OutOfLine out(nullptr);
    try {
      out.p_ = new (h + 1) T(std::forward<A>(args)...);
    } catch (...) {
      arena.release();
      throw;
    }
    return out;
  }

  // A box holding nothing, as a moved-from one is.
  static OutOfLine none() noexcept { return OutOfLine(nullptr); }
  // A box on the heap holding what `make()` returns, made in place.
  template <class F>
  static OutOfLine made_by(F&& make) {
    OutOfLine out(nullptr);
    out.p_ = on_heap_made(make);
    return out;
  }

  using element_type = T;

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  friend bool operator==(const OutOfLine& a, const OutOfLine& b) {
    return a.p_ && b.p_ ? *a.p_ == *b.p_ : a.p_ == b.p_;
  }

 private:
  // Before every value: the arena it lives in, or null on the heap.
  struct Header {
    BoxArena* arena;
  };
  static_assert(sizeof(Header) == 8);
  explicit OutOfLine(std::nullptr_t) : p_(nullptr) {}
  template <class F>
  static T* on_heap_made(F&& make) {
    void* raw = ::operator new(sizeof(Header) + sizeof(T));
    auto* h = new (raw) Header{nullptr};
    try {
      return new (h + 1) T(make());
    } catch (...) {
      ::operator delete(raw);
      throw;
    }
  }
  template <class... A>
  static T* on_heap(A&&... args) {
    return on_heap_made([&]() -> T { return T(std::forward<A>(args)...); });
  }
  static T* copy_of(const T& value) {
    if constexpr (std::is_same_v<T, Node>) {
      OutOfLine copy = copy_node_tree(value);
      return std::exchange(copy.p_, nullptr);
    } else {
      return on_heap(value);
    }
  }
  static void destroy(T* p) noexcept {
    if constexpr (std::is_same_v<T, Node>) free_node_tree(*p);
    Header* h = reinterpret_cast<Header*>(p) - 1;
    BoxArena* arena = h->arena;
    p->~T();
    if (arena) {
      arena->release();
    } else {
      ::operator delete(h);
    }
  }
  T* p_;
};

// An optional value held out of line: 8 bytes while empty, for records that
// most values leave empty. Reads like std::optional; copies are deep.
template <class T>
class OutOfLineOptional {
 public:
  using value_type = T;

  OutOfLineOptional() = default;
  OutOfLineOptional(std::nullopt_t) {}                                       // NOLINT: converts implicitly
  OutOfLineOptional(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: converts implicitly
  OutOfLineOptional(const OutOfLineOptional& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  OutOfLineOptional(OutOfLineOptional&&) noexcept = default;
  OutOfLineOptional& operator=(const OutOfLineOptional& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  OutOfLineOptional& operator=(OutOfLineOptional&&) noexcept = default;
  OutOfLineOptional& operator=(std::nullopt_t) {
    p_.reset();
    return *this;
  }
  ~OutOfLineOptional() = default;

  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { p_.reset(); }
  const T& value() const {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  T& value() {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  const T& operator*() const { return *p_; }
  T& operator*() { return *p_; }
  const T* operator->() const { return p_.get(); }
  T* operator->() { return p_.get(); }
  friend bool operator==(const OutOfLineOptional& a, const OutOfLineOptional& b) {
    return a.p_ && b.p_ ? *a.p_ == *b.p_ : a.p_ == b.p_;
  }

 private:
  std::unique_ptr<T> p_;
};

// A read-only list that may share its storage with other lists. The
// comments and slots of every node and body of one parsed template are
// slices of one array each, so a deep tree holds each item once instead of
// once per enclosing level.
template <class T>
class SharedList {
 public:
  SharedList() = default;
  SharedList(std::vector<T> items) {  // NOLINT: a plain list converts implicitly
    if (items.empty()) return;
    end_ = list_bound(items.size());
    all_ = SharedArray<T>::make();
    all_.items() = std::move(items);
  }

  // Items [begin, end) of `all`.
  static SharedList slice(SharedArray<T> all, std::size_t begin, std::size_t end) {
    SharedList l;
    if (begin == end) return l;
    l.begin_ = list_bound(begin);
    l.end_ = list_bound(end);
    l.all_ = std::move(all);
    return l;
  }

  const T* begin() const { return all_ ? all_.items().data() + begin_ : nullptr; }
  const T* end() const { return all_ ? all_.items().data() + end_ : nullptr; }
  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  const T& operator[](std::size_t i) const { return begin()[i]; }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }
  operator std::span<const T>() const { return {begin(), size()}; }  // NOLINT: reads like a list

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  SharedArray<T> all_;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
};

// A read-only list held behind one pointer, its items in one block sized to
// fit: 8 bytes while empty, which most lists of a tree are (the comments of
// a tag or attribute, say). Made from a std::vector; copies are deep.
template <class T>
class CompactList {
 public:
  CompactList() noexcept = default;
  CompactList(std::vector<T>&& items) { fill(std::make_move_iterator(items.begin()), items.size()); }  // NOLINT
  CompactList(const std::vector<T>& items) { fill(items.begin(), items.size()); }  // NOLINT: reads like a list
  CompactList(std::initializer_list<T> items) { fill(items.begin(), items.size()); }
  CompactList(const CompactList& o) { fill(o.begin(), o.size()); }
  CompactList(CompactList&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  CompactList& operator=(const CompactList& o) {
    if (this != &o) {
      CompactList copy(o);
      std::swap(b_, copy.b_);
    }
    return *this;
  }
  CompactList& operator=(CompactList&& o) noexcept {
    CompactList moved(std::move(o));
    std::swap(b_, moved.b_);
    return *this;
  }
  ~CompactList() { release(b_); }

  const T* begin() const { return b_ ? items(b_) : nullptr; }
  const T* end() const { return b_ ? items(b_) + b_->size : nullptr; }
  std::size_t size() const { return b_ ? b_->size : 0; }
  bool empty() const { return b_ == nullptr; }
  const T& operator[](std::size_t i) const { return begin()[i]; }
  const T& at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("CompactList::at");
    return begin()[i];
  }
  const T& front() const { return *begin(); }
  const T& back() const { return end()[-1]; }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }
  operator std::span<const T>() const { return {begin(), size()}; }  // NOLINT: reads like a list

  friend bool operator==(const CompactList& a, const CompactList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  struct Block {
    std::size_t size;  // items built so far, then all of them
  };
  static_assert(alignof(T) <= alignof(Block), "items follow the block header");
  static T* items(Block* b) { return reinterpret_cast<T*>(b + 1); }
  template <class It>
  void fill(It from, std::size_t n) {
    if (n == 0) return;
    auto* b = new (::operator new(sizeof(Block) + n * sizeof(T))) Block{0};
    try {
      for (; b->size < n; ++b->size, ++from) new (items(b) + b->size) T(*from);
    } catch (...) {
      release(b);
      throw;
    }
    b_ = b;
  }
  static void release(Block* b) noexcept {
    if (!b) return;
    for (std::size_t i = b->size; i-- > 0;) items(b)[i].~T();
    ::operator delete(b);
  }
  Block* b_ = nullptr;
};

struct Comment {
  Token token;  // the whole comment, delimiters included
  Token value;  // the text without the delimiters
  friend bool operator==(const Comment&, const Comment&) = default;
};

using CommentList = SharedList<Comment>;

struct Text {
  Token token;
  friend bool operator==(const Text&, const Text&) = default;
};

struct Expr {
  Token token;  // the whole `{{ ... }}`
  Token value;  // the expression between the braces
  CompactList<Token> used_variables;
  CompactList<Comment> comments;
  friend bool operator==(const Expr&, const Expr&) = default;
};

enum class HtmlAttrKind : std::uint8_t { Static = 0, Expression = 1, Template = 2, Meta = 3 };

std::string_view html_attr_kind_name(HtmlAttrKind kind);

struct FillDataField {
  Token source;  // slot-data key read
  Token target;  // variable introduced
  friend bool operator==(const FillDataField&, const FillDataField&) = default;
};

struct FillDataPattern {
  Token token;
  std::optional<Token> whole;
  std::vector<FillDataField> fields;
  std::optional<Token> rest;
  friend bool operator==(const FillDataPattern&, const FillDataPattern&) = default;
};

struct HtmlAttr {
  Token token;
  Token key;
  OptionalToken value;        // with quotes
  OptionalToken inner_value;  // without quotes
  OptionalChar quote_char;
  HtmlAttrKind kind = HtmlAttrKind::Static;
  CompactList<Comment> comments;
  CompactList<Token> used_variables;
  OutOfLineOptional<FillDataPattern> fill_data_pattern;
  friend bool operator==(const HtmlAttr&, const HtmlAttr&) = default;
};

struct HtmlStartTag {
  Token token;
  Token name;
  std::vector<HtmlAttr> attrs;
  bool is_self_closing = false;
  CompactList<Comment> comments;
  friend bool operator==(const HtmlStartTag&, const HtmlStartTag&) = default;
};

struct HtmlEndTag {
  Token token;
  Token name;
  CompactList<Comment> comments;
  friend bool operator==(const HtmlEndTag&, const HtmlEndTag&) = default;
};

struct StaticNamedSlot {
  Token token;
  std::optional<bool> required;  // unknown, true, false
  friend bool operator==(const StaticNamedSlot&, const StaticNamedSlot&) = default;
};

using SlotList = SharedList<StaticNamedSlot>;

struct TemplateElement;

// Fields that follow a TokenList sit in its tail padding
// ([[no_unique_address]]): every node and body holds one. tree_walks.cpp
// copies and compares the fields of a body and its node one by one: a new
// field goes there too.
struct Template {
  std::vector<TemplateElement> elements;
  CommentList comments;
  SlotList slots;
  [[no_unique_address]] TokenList used_variables;
  // body_depth + 1 when the parser that made the tree counted it, so that
  // readers asking again need not walk the tree; 0 when not counted. Nothing
  // changes a tree after its parse (a copy keeps the count, being the same).
  std::uint32_t counted_depth = 0;
};

struct NodeWithBody {
  HtmlStartTag start_tag;
  HtmlEndTag end_tag;
  Template body;
  [[no_unique_address]] TokenList used_variables;
  bool contains_fills = false;
  CompactList<Token> introduced_variables;
  CommentList comments;
};

struct NodeSelfClosing {
  HtmlStartTag start_tag;
  [[no_unique_address]] TokenList used_variables;
  bool contains_fills = false;
  CompactList<Token> introduced_variables;
  CommentList comments;
};

struct Node {
  std::variant<NodeWithBody, NodeSelfClosing> v;

  bool has_body() const { return v.index() == 0; }
  const HtmlStartTag& start_tag() const;
  const TokenList& used_variables() const;
  const CompactList<Token>& introduced_variables() const;
  const CommentList& comments() const;
  bool contains_fills() const;
  // The start tag's name; the end tag is never consulted.
  const TokenText& name() const { return start_tag().name.content; }
};

// One element of a body. Nodes and expressions are held out of line (texts,
// the most common, stay inline): an element takes 72 bytes, not a node's 550.
struct TemplateElement {
  enum class Kind : std::uint8_t { Node = 0, Expr = 1, Text = 2 };
  std::variant<OutOfLine<Node>, OutOfLine<Expr>, Text> v;

  TemplateElement() = default;
  // Each value is moved once, straight into its place.
  TemplateElement(Node&& n) : v(std::in_place_index<0>, std::move(n)) {}             // NOLINT: converts implicitly
  TemplateElement(const Node& n) : v(std::in_place_index<0>, n) {}                   // NOLINT
  TemplateElement(OutOfLine<Node>&& n) : v(std::in_place_index<0>, std::move(n)) {}  // NOLINT: takes the box
  TemplateElement(OutOfLine<Expr>&& e) : v(std::in_place_index<1>, std::move(e)) {}  // NOLINT: takes the box
  TemplateElement(Expr&& e) : v(std::in_place_index<1>, std::move(e)) {}             // NOLINT
  TemplateElement(const Expr& e) : v(std::in_place_index<1>, e) {}                   // NOLINT
  TemplateElement(Text t) : v(std::in_place_index<2>, std::move(t)) {}               // NOLINT

  Kind kind() const { return static_cast<Kind>(v.index()); }
  // The element as one kind, or null when it is another.
  const Node* node() const { return boxed<0>(); }
  Node* node() { return boxed<0>(); }
  const Expr* expr() const { return boxed<1>(); }
  Expr* expr() { return boxed<1>(); }
  const Text* text() const { return std::get_if<2>(&v); }
  Text* text() { return std::get_if<2>(&v); }
  // The element as one kind; std::bad_variant_access when it is another.
  const Node& as_node() const { return *std::get<0>(v); }
  Node& as_node() { return *std::get<0>(v); }
  const Expr& as_expr() const { return *std::get<1>(v); }
  Expr& as_expr() { return *std::get<1>(v); }
  const Text& as_text() const { return std::get<2>(v); }
  Text& as_text() { return std::get<2>(v); }

 private:
  template <std::size_t I>
  std::variant_alternative_t<I, decltype(v)>::element_type* boxed() const {
    const auto* b = std::get_if<I>(&v);
    return b ? b->get() : nullptr;
  }
};

bool operator==(const Template& a, const Template& b);
bool operator==(const NodeWithBody& a, const NodeWithBody& b);
bool operator==(const NodeSelfClosing& a, const NodeSelfClosing& b);
bool operator==(const Node& a, const Node& b);
bool operator==(const TemplateElement& a, const TemplateElement& b);

// Levels of node bodies below `t` (0 for a template without bodies): the
// parser's count when it has one, else a walk.
std::size_t body_depth(const Template& t);
std::size_t body_depth(const Node& n);
// The walk itself, whatever the count says.
std::size_t walk_body_depth(const Template& t);

// Per-caller validation rules of one tag.
struct TagRules {
  std::optional<std::vector<std::vector<std::string>>> allowed_attrs;
  std::vector<std::vector<std::string>> required_attrs;
  std::optional<std::vector<std::string>> allowed_slots;
  std::vector<std::string> required_slots;
  // Kept sorted by key bytes, one entry per key.
  std::vector<std::pair<std::string, std::vector<std::string>>> slot_data_fields;

  // Takes entries in any order; of two with the same key the later wins.
  void set_slot_data_fields(std::vector<std::pair<std::string, std::vector<std::string>>> entries);
  const std::vector<std::string>* slot_data_fields_for(std::string_view slot) const;
};

struct ParseDiagnostic {
  std::string code;
  std::string message;
  std::optional<std::uint64_t> start_index;
  std::optional<std::uint64_t> end_index;
  std::optional<std::uint64_t> start_line;
  std::optional<std::uint64_t> start_column;
  std::optional<std::uint64_t> end_line;
  std::optional<std::uint64_t> end_column;
};

}  // namespace velto::template_parser
