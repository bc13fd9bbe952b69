/*
 * Implements the storage behind the template tree and the queries on it. Token texts share counted
 * blocks of bytes, and a block can also carry 64-bit positions for a token whose own fields are
 * too narrow. Token lists are index ranges over a shared occurrence array, filtered by depth as
 * they are iterated, while box arenas hand out chunk storage that is freed when the last count
 * goes. The depth queries use the parser's count where there is one and otherwise walk the tree
 * with an explicit stack.
 */
#include "template_parser/ast.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>

namespace velto::template_parser {

namespace {

char* block_data(TextBlock* block) { return reinterpret_cast<char*>(block + 1); }

TextBlock* new_block(std::string_view text) {
  // Header and bytes share one allocation. No terminating zero is written, so the bytes must be
  // read together with their length.
  void* raw = ::operator new(sizeof(TextBlock) + text.size());
  auto* block = new (raw) TextBlock{1, text.size()};
  std::memcpy(block_data(block), text.data(), text.size());
  return block;
}

}  // namespace

TokenText::TokenText(std::string_view text) {
  if (text.empty()) return;
  // The check has to come before the cast, which would turn a size of exactly 4 GiB into 0.
  if (text.size() > kMaxTokenTextBytes) throw std::length_error("token text of 4 GiB or more");
  size_ = static_cast<std::uint32_t>(text.size());
  block_ = new_block(text);
}

void TokenText::free_block(TextBlock* block) noexcept {
  // The block owns its wide positions, a separate allocation, so they go before the block that
  // points to them.
  delete block->wide;
  ::operator delete(block);
}

TokenText TokenText::with_wide_positions(std::string_view text, const TokenPositions& positions) {
  if (text.size() > kMaxTokenTextBytes) throw std::length_error("token text of 4 GiB or more");
  TokenText out;
  // Even an empty text gets a block here, because the positions need somewhere to live.
  out.block_ = new_block(text);  // held by `out` from here on
  out.size_ = static_cast<std::uint32_t>(text.size());
  out.block_->wide = new TokenPositions(positions);
  return out;
}

Token Token::with_positions(TokenText content, const TokenPositions& p) {
  const auto fits = [](std::uint64_t v) { return v <= kMaxTokenPosition; };
  constexpr auto kMax = static_cast<std::uint32_t>(kMaxTokenPosition);
  // All four fields at the bound are the mark that makes positions() look for wide positions in
  // the text's block.
  const TokenPositions all_max{kMax, kMax, {kMax, kMax}};
  // A text that carries another token's wide positions would lend them to
  // a token whose fields all read the bound: such a token gets a copy.
  if (fits(p.start_index) && fits(p.end_index) && fits(p.line_col.line) && fits(p.line_col.column) &&
      (p != all_max || content.wide_positions() == nullptr))
    return Token{std::move(content), static_cast<std::uint32_t>(p.start_index), static_cast<std::uint32_t>(p.end_index),
                 TokenLineCol(p.line_col)};
  // A start_index of 4294967296 does not fit, so every field is set to 4294967295 and positions()
  // reads the real values back from the copied text's block.
  return Token{TokenText::with_wide_positions(content.view(), p), kMax, kMax, TokenLineCol{kMax, kMax}};
}

// string_view::substr throws when `pos` is past the end; clamping it gives an empty text instead.
TokenText TokenText::sub(size_type pos, size_type n) const { return view_of(substr(std::min(pos, size()), n)); }

BoxArena* BoxArena::make() { return new BoxArena(); }

void BoxArena::grow(std::size_t bytes) {
  // Small parses take one small chunk; large ones double up to 1 MiB chunks.
  constexpr std::size_t kFirst = 4096, kLargest = std::size_t{1} << 20;
  std::size_t size = chunks_ ? std::min(chunks_->size * 2, kLargest) : kFirst;
  // A request too big for the chosen size gets a chunk that holds it plus the header; the chunk
  // after that is again at most 1 MiB.
  size = std::max(size, bytes + sizeof(Chunk));
  auto* chunk = static_cast<Chunk*>(::operator new(size));
  // Older chunks stay linked and are not refilled, since boxes in them must keep their addresses
  // until free_all.
  chunk->next = chunks_;
  chunk->size = size;
  chunks_ = chunk;
  at_ = reinterpret_cast<char*>(chunk + 1);
  end_ = reinterpret_cast<char*>(chunk) + size;
}

// Frees storage without running destructors: a box destroys its value before it gives up its
// count.
void BoxArena::free_all() noexcept {
  for (Chunk* c = chunks_; c;) {
    Chunk* next = c->next;
    ::operator delete(c);
    c = next;
  }
  delete this;
}

std::ostream& operator<<(std::ostream& os, const TokenText& text) { return os << text.view(); }

std::ostream& operator<<(std::ostream& os, const TokenLineCol& lc) {
  return os << '(' << lc.line << ", " << lc.column << ')';
}

std::string_view html_attr_kind_name(HtmlAttrKind kind) {
  switch (kind) {
    case HtmlAttrKind::Static: return "Static";
    case HtmlAttrKind::Expression: return "Expression";
    case HtmlAttrKind::Template: return "Template";
    case HtmlAttrKind::Meta: return "Meta";
  }
  return "Static";
}

TokenList::TokenList(std::vector<Token> tokens) {
  if (tokens.empty()) return;
  end_ = list_bound(tokens.size());
  all_ = SharedArray<TokenOccurrence>::make();
  auto& all = all_.items();
  all.reserve(tokens.size());
  // A removed_at of -1 is below the list's depth of 0, so the filter hides none of these tokens.
  for (Token& t : tokens) all.push_back(TokenOccurrence{std::move(t), -1});
}

TokenList TokenList::slice(SharedArray<TokenOccurrence> all, std::size_t begin, std::size_t end, std::int64_t depth) {
  TokenList l;
  l.begin_ = list_bound(begin);
  l.end_ = list_bound(end);
  // An occurrence with removed_at 1 is skipped by a list of depth 1 (1 >= 1) and visible in one of
  // depth 2.
  l.depth_ = static_cast<std::int32_t>(depth);
  l.all_ = std::move(all);
  return l;
}

TokenList::const_iterator TokenList::begin() const {
  if (!all_) return const_iterator();
  // The list keeps indices and fetches the pointer on each call, so it survives growth of the
  // shared array; iterators already handed out do not.
  const TokenOccurrence* data = all_.items().data();
  return const_iterator(data + begin_, data + end_, depth_);
}

TokenList::const_iterator TokenList::end() const {
  if (!all_) return const_iterator();
  const TokenOccurrence* data = all_.items().data();
  return const_iterator(data + end_, data + end_, depth_);
}

// Hidden occurrences make `end_ - begin_` only an upper bound, so the visible ones are counted.
std::size_t TokenList::size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

const Token& TokenList::operator[](std::size_t i) const { return *std::next(begin(), static_cast<std::ptrdiff_t>(i)); }

std::vector<Token> TokenList::to_vector() const { return std::vector<Token>(begin(), end()); }

bool operator==(const TokenList& a, const TokenList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

const HtmlStartTag& Node::start_tag() const {
  return std::visit([](const auto& n) -> const HtmlStartTag& { return n.start_tag; }, v);
}
const TokenList& Node::used_variables() const {
  return std::visit([](const auto& n) -> const TokenList& { return n.used_variables; }, v);
}
const CompactList<Token>& Node::introduced_variables() const {
  return std::visit([](const auto& n) -> const CompactList<Token>& { return n.introduced_variables; }, v);
}
const CommentList& Node::comments() const {
  return std::visit([](const auto& n) -> const CommentList& { return n.comments; }, v);
}
bool Node::contains_fills() const {
  return std::visit([](const auto& n) { return n.contains_fills; }, v);
}

std::size_t body_depth(const Node& n) {
  if (const auto* wb = std::get_if<NodeWithBody>(&n.v)) return 1 + body_depth(wb->body);
  return 0;
}

std::size_t body_depth(const Template& t) {
  // The count is stored one higher than the depth: 3 means two levels, and 0 means not counted.
  if (t.counted_depth != 0) return t.counted_depth - 1;
  return walk_body_depth(t);
}

// Iterative: callers use it to bound recursion, so it must not recurse itself.
std::size_t walk_body_depth(const Template& t) {
  struct Frame {
    const Template* tmpl;
    std::size_t next;
  };
  std::vector<Frame> stack{{&t, 0}};
  std::size_t deepest = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.tmpl->elements.size()) {
      stack.pop_back();
      continue;
    }
    const TemplateElement& element = top.tmpl->elements[top.next++];
    const auto* node = element.node();
    const auto* with_body = node ? std::get_if<NodeWithBody>(&node->v) : nullptr;
    if (!with_body) continue;
    // Pushing may move the frames, so `top` must not be used after this; its `next` has already
    // been advanced.
    stack.push_back({&with_body->body, 0});
    // The root's frame is not a level: a body within a body gives three frames and a depth of 2.
    deepest = std::max(deepest, stack.size() - 1);
  }
  return deepest;
}

void TagRules::set_slot_data_fields(std::vector<std::pair<std::string, std::vector<std::string>>> entries) {
  // One sort rather than sorted inserts: a large dict must not cost quadratic time.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  slot_data_fields.clear();
  for (auto& entry : entries) {
    // The stable sort keeps equal keys in input order, so overwriting lets the later one win: b=1,
    // a=2, b=3 becomes a=2, b=3.
    if (!slot_data_fields.empty() && slot_data_fields.back().first == entry.first) {
      slot_data_fields.back().second = std::move(entry.second);
    } else {
      slot_data_fields.push_back(std::move(entry));
    }
  }
}

// Binary search, which relies on the order set_slot_data_fields establishes. Null means the slot
// has no entry, unlike an entry with an empty list; the pointer is good only until the entries are
// next changed.
const std::vector<std::string>* TagRules::slot_data_fields_for(std::string_view slot) const {
  auto it = std::lower_bound(slot_data_fields.begin(), slot_data_fields.end(), slot,
                             [](const auto& entry, std::string_view k) { return entry.first < k; });
  if (it != slot_data_fields.end() && it->first == slot) return &it->second;
  return nullptr;
}

}  // namespace velto::template_parser
