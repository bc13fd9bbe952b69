/*
 * Extracts references and variable uses from patterns, and keeps the stack that guards recursive
 * walks along those references. The collectors visit inline expressions through
 * walk_inline_expressions, whose callback returns true to go on and false to stop. Callers ask
 * ReferenceStack::contains before push, since push itself checks only the depth.
 */
#include "i18n/compiler/reference_walkers.h"

#include "i18n/catalog/pattern_walk.h"

namespace velto::i18n {

// Keeps the order of the walk and any repeats: a message referenced twice is returned twice.
std::vector<OutputKey> message_references(const fluent::Pattern& pattern) {
  std::vector<OutputKey> out;
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      OutputKey key{std::string(message->id.name.text()), std::nullopt};
      if (message->attribute) key.attribute = std::string(message->attribute->name.text());
      out.push_back(std::move(key));
    }
    return true;
  });
  return out;
}

std::vector<std::string> term_references(const fluent::Pattern& pattern) {
  std::vector<std::string> out;
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
      out.emplace_back(term->id.name.text());
    }
    return true;
  });
  return out;
}

std::optional<ByteRange> find_variable_use(const fluent::Pattern& pattern, std::string_view name) {
  std::optional<ByteRange> found;
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    const auto* variable = std::get_if<fluent::VariableReference>(&expression.value);
    if (variable == nullptr || variable->id.name.text() != name) return true;
    // The range is that of the identifier, and returning false ends the walk so that a later use
    // cannot replace this one.
    found = ByteRange{variable->id.name.start(), variable->id.name.end()};
    return false;
  });
  return found;
}

std::optional<ByteRange> find_variable_use(const fluent::Message& message, std::string_view name) {
  // The value is searched before the attributes, so a variable used in both is located in the
  // value.
  if (message.value) {
    if (auto found = find_variable_use(*message.value, name)) return found;
  }
  for (const fluent::Attribute& attribute : message.attributes) {
    if (auto found = find_variable_use(attribute.value, name)) return found;
  }
  return std::nullopt;
}

std::string reference_name(const ReferenceNode& node) {
  if (const auto* output = std::get_if<OutputKey>(&node)) return output_name(*output);
  return "-" + std::get<TermNode>(node).term;
}

I18nError reference_cycle_error(const ReferenceNode& node) {
  // The wording depends on the node that closes the cycle, not on the kinds of node along it.
  const char* prefix = std::holds_alternative<OutputKey>(node) ? "public reference cycle reaches "
                                                               : "message/term reference cycle reaches ";
  return I18nError::make(I18nErrorCode::ReferenceCycle, prefix + reference_name(node));
}

namespace {

// Equal nodes must hash equally; different ones may collide, which contains() settles by comparing
// the nodes. The catalog takes part, so the same term name in two catalogs normally gives two
// hashes.
std::size_t node_hash(const ReferenceNode& node) {
  if (const auto* output = std::get_if<OutputKey>(&node)) return OutputKeyHash{}(*output);
  const TermNode& term = std::get<TermNode>(node);
  return std::hash<std::string_view>{}(term.term) * 31 + term.catalog + 7;
}

}  // namespace

bool ReferenceStack::contains(const ReferenceNode& node) const {
  const std::size_t hash = node_hash(node);
  // A linear scan, bounded by kMaxDepth; comparing hashes first spares most string comparisons.
  for (const auto& [known_hash, known] : nodes_) {
    if (known_hash == hash && known == node) return true;
  }
  return false;
}

std::optional<I18nError> ReferenceStack::push(ReferenceNode node) {
  // Tested before the insertion, so the stack holds at most kMaxDepth nodes and a refused node is
  // not added.
  if (nodes_.size() >= kMaxDepth) {
    return I18nError::make(
        I18nErrorCode::ReferenceDepth,
        "reference chain is deeper than " + std::to_string(kMaxDepth) + " definitions at " + reference_name(node));
  }
  // Computed in its own statement because the next one moves the node away.
  const std::size_t hash = node_hash(node);
  nodes_.emplace_back(hash, std::move(node));
  return std::nullopt;
}

}  // namespace velto::i18n
