/*
 * Finds the pattern an output or term was written with and reduces an inferred interface to a
 * contract. The lookups by catalog find the message first, then share one function that picks the
 * value or attribute. Results point into the parsed catalog and live no longer than it does.
 */
#include "i18n/compiler/output_contracts.h"

#include "i18n/compiler/parameter_inference.h"

namespace velto::i18n {

const fluent::Pattern* find_output_pattern(const ParsedCatalog& parsed, const OutputKey& key) {
  const auto found = parsed.messages.find(key.message_id);
  return found == parsed.messages.end() ? nullptr : find_output_pattern(found->second, key);
}

const fluent::Pattern* find_output_pattern(const CatalogGraph& graph, std::size_t index, const OutputKey& key) {
  const fluent::Message* message = graph.find_message(index, key.message_id);
  return message == nullptr ? nullptr : find_output_pattern(*message, key);
}

const fluent::Pattern* find_output_pattern(const CatalogGraph::Definitions& defined, std::size_t index,
                                           const OutputKey& key) {
  const fluent::Message* message = defined.message_in(index);
  return message == nullptr ? nullptr : find_output_pattern(*message, key);
}

const fluent::Pattern* find_output_pattern(const fluent::Message& message, const OutputKey& key) {
  // A message with attributes but no value gives null for a key without an attribute; no attribute
  // stands in for the value.
  if (!key.attribute) return message.value ? &*message.value : nullptr;
  const fluent::Attribute* attribute = message.attributes.find(*key.attribute);
  return attribute == nullptr ? nullptr : &attribute->value;
}

const fluent::Pattern* find_term_pattern(const ParsedCatalog& parsed, std::string_view term) {
  const auto found = parsed.terms.find(term);
  return found == parsed.terms.end() ? nullptr : &found->second.value;
}

ParameterContract output_contract(const ParameterInterface& interface) {
  ParameterContract contract;
  // The end hint suits names arriving in ascending order; a hint that misses changes only the
  // cost, not the result.
  for (const auto& [name, metadata] : interface) contract.emplace_hint(contract.end(), name, metadata.type_name);
  return contract;
}

I18nResult<ParameterContract> infer_output_contract(GraphCheckState& state, const OutputKey& output) {
  // Starts a walk of its own, so it must not be called from inside a running inference, whose
  // definitions in progress this stack would not hold.
  ReferenceStack stack;
  I18nResult<const ParameterInterface*> inferred = infer_message_params(state, output, stack);
  if (!inferred) return std::move(inferred.error());
  return output_contract(*inferred.value());
}

}  // namespace velto::i18n
