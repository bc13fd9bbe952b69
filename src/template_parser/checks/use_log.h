// The used variables of every node and body, and the scope checks of the
// names nodes introduce, taken while the tree is built: each node is handled
// when it opens and when it closes, while it is still in cache, so no walk
// over the finished tree is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/checks/variable_scopes.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser {

// Every list the log sets is a slice of one array of the template's
// occurrences, in the order the lists are built: a body's elements, then the
// node's attributes. Each occurrence records the depth of the node that
// removes it (the innermost enclosing node that introduces its name, or the
// node itself for the ordinary attributes of a loop-scoped node); a list at
// depth d keeps the occurrences removed above d. The scope checks of a node
// are taken when it opens, so faults are met in document order.
class UseLog {
 public:
  // `ctx` gives the names introduced in nested templates of attributes;
  // null for none.
  explicit UseLog(const ParserContext* ctx) : ctx_(ctx) {}

  // An expression placed in the innermost open body.
  void expression(const Expr& e);
  // A node whose body comes next opens.
  void open(const HtmlStartTag& tag, std::span<const Token> introduced);
  // The node that opened last closes, or a node without a body (it opens and
  // closes at once): sets its list and its body's.
  void close(Node& node);
  // A node that comes complete with its body.
  void whole(Node& node);
  // The elements of a body that comes complete, in order.
  void replay(Template& body);
  // The template is complete: sets its list; returns the first scope fault.
  Status finish(Template& t);

 private:
  struct Open {
    std::size_t begin;
    std::vector<std::string> names;  // NFKC forms of the names it introduces
    bool loop_scoped;
  };

  void add(const Token& t, std::int64_t removed_at);
  TokenList slice_from(std::size_t begin, std::int64_t depth) const {
    return TokenList::slice(all_array_, begin, all_->size(), depth);
  }
  std::int64_t innermost_introducing(std::string_view name) const;
  std::int64_t innermost_introducing_written(std::string_view written) const;
  bool visible(const std::string& name) const { return innermost_introducing(name) >= 0; }
  void check_scopes(const HtmlStartTag& tag, std::span<const Token> introduced, const Open& node);

  const ParserContext* ctx_;
  validation::ScopeFaults faults_;
  SharedArray<TokenOccurrence> all_array_ = SharedArray<TokenOccurrence>::make();
  std::vector<TokenOccurrence>* all_ = &all_array_.items();
  std::vector<Open> open_;
  using NameHash = validation::NameHash;
  // Name (NFKC) -> depths of the open nodes that introduce it, innermost
  // last. A name stays as a key once its list empties, so that the loops of
  // a page, which introduce the same few names again and again, allocate
  // nothing; `introducing_` counts the depths in all lists.
  std::unordered_map<std::string, std::vector<std::int64_t>, NameHash, std::equal_to<>> introduced_at_;
  std::size_t introducing_ = 0;
  // Positions in the occurrence array of the template's own reads (removed
  // by no node) whose text is not ASCII: `finish` then tells the others
  // apart by their size alone, without reading their text.
  std::vector<std::size_t> wide_reads_;
};

// The used-variable lists of a whole tree; returns the template's.
TokenList propagate_used_variables(Template& t);

}  // namespace velto::template_parser
