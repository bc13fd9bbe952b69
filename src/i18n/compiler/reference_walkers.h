// The edges between definitions: the message and term references of a
// pattern and the first use of a variable, all in document order (a node
// before its arguments, repeats kept), and the stack of the definitions
// whose references are being followed, which finds cycles and bounds the
// depth of every walk over references.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fluent/ast.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// Every message reference of the pattern, also inside call arguments.
std::vector<OutputKey> message_references(const fluent::Pattern& pattern);

// The id (without "-") of every term reference, an attribute reference
// counting as one to its term; a term's arguments come after the term.
std::vector<std::string> term_references(const fluent::Pattern& pattern);

// The identifier range (without "$") of the first reference to `name`.
std::optional<ByteRange> find_variable_use(const fluent::Pattern& pattern, std::string_view name);

// The same over a whole message: its value first, then each attribute.
std::optional<ByteRange> find_variable_use(const fluent::Message& message, std::string_view name);

// A private term: its id and the catalog it belongs to.
struct TermNode {
  std::size_t catalog = 0;
  std::string term;
  friend bool operator==(const TermNode&, const TermNode&) = default;
};

// A definition on a reference path: an output or a private term.
using ReferenceNode = std::variant<OutputKey, TermNode>;

// "id", "id.attribute", or "-term".
std::string reference_name(const ReferenceNode& node);

// I18N_REFERENCE_CYCLE naming the node met a second time on one path:
// "public reference cycle reaches {}" for an output, "message/term
// reference cycle reaches {}" for a term.
I18nError reference_cycle_error(const ReferenceNode& node);

// The definitions whose references are being followed, latest last. Every
// walk over references pushes through here, so no chain of references,
// however long, recurses deeper than kMaxDepth definitions.
class ReferenceStack {
 public:
  // Far beyond what real catalogs chain, small enough for any thread.
  static constexpr std::size_t kMaxDepth = 100;

  bool contains(const ReferenceNode& node) const;
  // I18N_REFERENCE_DEPTH "reference chain is deeper than 100 definitions
  // at {}" (the node) when kMaxDepth nodes are on the stack already.
  std::optional<I18nError> push(ReferenceNode node);
  void pop() { nodes_.pop_back(); }
  void clear() { nodes_.clear(); }
  std::size_t size() const { return nodes_.size(); }

 private:
  // Beside each node its hash: a dense graph tests the stack at every
  // edge, and most tests then compare numbers only. One vector, so a new
  // stack allocates once.
  std::vector<std::pair<std::size_t, ReferenceNode>> nodes_;
};

}  // namespace velto::i18n
