/*
 * Memoises what the graph checks learn about an output, so that work done for one locale is not
 * repeated for the next. Most lookups go through last_output_, the node found last: the same
 * output again costs one key comparison, another goes to the hash map. focus sets that node by
 * output number ahead of a run of calls. Nodes are not erased here and stay put, which lets the
 * raw pointers to them last as long as the state.
 */
#include "i18n/compiler/graph_check_state.h"

#include "i18n/compiler/output_contracts.h"

namespace velto::i18n {

// own_lines_ is declared before lines_ and so is ready when lines_ takes its pointer; swapping the
// two members would break this.
GraphCheckState::GraphCheckState(const CatalogGraph& graph, CatalogLineIndexes* lines)
    : graph_(graph),
      own_lines_(lines == nullptr ? std::make_unique<CatalogLineIndexes>(graph) : nullptr),
      lines_(lines == nullptr ? own_lines_.get() : lines) {
  // Every public output is met, and a few of the keys they reference.
  outputs_.reserve(graph.output_sources.size());
  // recycle_stack runs in destructors: its push must never allocate.
  spare_stacks_.reserve(kSpareStacks);
}

GraphCheckState::OutputNode& GraphCheckState::output_facts(const OutputKey& output) {
  if (last_output_ == nullptr || !(last_output_->first == output)) last_output_ = &*outputs_.try_emplace(output).first;
  return *last_output_;
}

const ParameterInterface* GraphCheckState::inferred_interface(const OutputKey& output) {
  // Looks up without inserting, unlike output_facts, so asking about an unknown output leaves no
  // empty record behind.
  if (last_output_ == nullptr || !(last_output_->first == output)) {
    const auto found = outputs_.find(output);
    if (found == outputs_.end()) return nullptr;
    last_output_ = &*found;
  }
  const OutputFacts& facts = last_output_->second;
  return facts.has_interface ? &facts.interface.get() : nullptr;
}

const ParameterInterface* GraphCheckState::remember_interface(const OutputKey& output, ParameterInterface interface,
                                                              std::optional<std::size_t> source) {
  OutputFacts& facts = output_facts(output).second;
  facts.interface = SharedMap<ParameterInterface>(std::move(interface));
  facts.has_interface = true;
  // An index that does not fit becomes unknown instead of being cut down: 7 stays 7, but
  // 4294967295 and above turn into kNoSource, so no wrong catalog can match later.
  facts.interface_source = source && *source < kNoSource ? static_cast<std::uint32_t>(*source) : kNoSource;
  return &facts.interface.get();
}

bool GraphCheckState::is_interface_source(const OutputKey& output, std::size_t index) const {
  if (last_output_ == nullptr || !(last_output_->first == output)) return false;
  const std::uint32_t source = last_output_->second.interface_source;
  return source != kNoSource && source == index;
}

const SharedMap<ParameterInterface>* GraphCheckState::shared_interface(const OutputKey& output) {
  const OutputFacts& facts = output_facts(output).second;
  return facts.has_interface ? &facts.interface : nullptr;
}

SharedMap<ParameterContract> GraphCheckState::shared_contract(const OutputKey& output) {
  OutputFacts& facts = output_facts(output).second;
  // The first call settles the contract for good, so remember_interface has to come before it;
  // otherwise the output would keep an empty contract.
  if (!facts.has_contract) {
    facts.contract = SharedMap<ParameterContract>(facts.has_interface ? output_contract(facts.interface.get())
                                                                      : ParameterContract{});
    facts.has_contract = true;
  }
  return facts.contract;
}

std::vector<std::int32_t>& GraphCheckState::first_complete(const OutputKey& output) {
  return output_facts(output).second.first_complete;
}

void GraphCheckState::focus(std::size_t number, const OutputKey& output) {
  if (number >= numbered_.size()) numbered_.resize(number + 1, nullptr);
  OutputNode*& node = numbered_[number];
  // The key is compared as well, so a number used again for another output is pointed at the right
  // node. Focusing number 4 first makes five slots, four of them still null.
  if (node == nullptr || !(node->first == output)) node = &*outputs_.try_emplace(output).first;
  last_output_ = node;
}

const std::string*& GraphCheckState::owner_source_locale(const OutputKey& output) {
  return output_facts(output).second.owner_source_locale;
}

std::int32_t GraphCheckState::locale_number(std::string_view locale) {
  if (last_locale_number_ >= 0 && locale == last_locale_) return last_locale_number_;
  auto found = locale_numbers_.find(locale);
  if (found == locale_numbers_.end()) {
    // The number is the text's place in locale_texts_, so it is read before the text is added:
    // "de", "en", "de" give 0, 1, 0.
    const auto number = static_cast<std::int32_t>(locale_texts_.size());
    locale_texts_.emplace_back(locale);
    found = locale_numbers_.emplace(std::string(locale), number).first;
  }
  // The caller's text may be gone by the next call, and growth of locale_texts_ can move its
  // strings, so the view is taken from neither.
  last_locale_ = found->first;  // a node's key, which stays put
  last_locale_number_ = found->second;
  return found->second;
}

const CatalogGraph::Definitions* GraphCheckState::definitions_of(const OutputKey& output) {
  if (last_output_ == nullptr || !(last_output_->first == output)) return graph_.definitions_of(output.message_id);
  OutputFacts& facts = last_output_->second;
  // A flag of its own, since nullptr is a valid answer worth keeping. The kept pointer aims into
  // the graph's index and dies with release_lookup_indexes.
  if (!facts.definitions_known) {
    facts.definitions = graph_.definitions_of(output.message_id);
    facts.definitions_known = true;
  }
  return facts.definitions;
}

LineColumn GraphCheckState::line_column(std::size_t index, std::uint64_t offset) { return lines_->at(index, offset); }

ReferenceStack GraphCheckState::reuse_stack() {
  if (spare_stacks_.empty()) return ReferenceStack();
  ReferenceStack stack = std::move(spare_stacks_.back());
  spare_stacks_.pop_back();
  // Stacks are given back as the walk left them, possibly with entries, so they are emptied here.
  stack.clear();
  return stack;
}

void GraphCheckState::recycle_stack(ReferenceStack stack) noexcept {
  // Within the room reserved up front, so the push cannot allocate.
  if (spare_stacks_.size() < kSpareStacks) spare_stacks_.push_back(std::move(stack));
}

}  // namespace velto::i18n
