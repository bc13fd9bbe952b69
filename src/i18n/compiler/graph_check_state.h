// What the graph checks of one compile keep from one output and locale to
// the next: the interfaces inferred so far, the fallback memo and owner
// locale of each output, and a line index per catalog. A reused interface is exactly
// what inferring it again would give: a success proves that no cycle is
// reachable from its definition, and any error ends the compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/catalog_line_indexes.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/reference_walkers.h"
#include "i18n/compiler/stable_node_map.h"

namespace velto::i18n {

class GraphCheckState {
 public:
  // `graph` must outlive the state and stay unchanged; so must `lines`,
  // the compile's line indexes, when given (else the state keeps its own).
  explicit GraphCheckState(const CatalogGraph& graph, CatalogLineIndexes* lines = nullptr);

  const CatalogGraph& graph() const { return graph_; }

  // Line and column of an offset in the source of catalog `index`.
  LineColumn line_column(std::size_t index, std::uint64_t offset);

  // The interface of `output` once inferred successfully, else nullptr;
  // and the interface to keep for it.
  const ParameterInterface* inferred_interface(const OutputKey& output);
  // `source` is the catalog of the owner-source pattern it was inferred
  // from: every variable of that pattern is in the interface.
  const ParameterInterface* remember_interface(const OutputKey& output, ParameterInterface interface,
                                               std::optional<std::size_t> source = std::nullopt);
  // Whether catalog `index` holds the pattern the output's interface was
  // inferred from; false when that is not known at once.
  bool is_interface_source(const OutputKey& output, std::size_t index) const;
  // The same interface as a share, and its contract made once per output:
  // every locale's manifest entry of the output holds these.
  const SharedMap<ParameterInterface>* shared_interface(const OutputKey& output);
  SharedMap<ParameterContract> shared_contract(const OutputKey& output);

  // Interfaces of private terms inferred successfully, by (catalog, term).
  std::map<std::pair<std::size_t, std::string>, ParameterInterface, std::less<>> term_interfaces;

  // The definitions of `output`'s message id (graph().definitions_of),
  // kept with the focused output's facts.
  const CatalogGraph::Definitions* definitions_of(const OutputKey& output);

  // A small number for each locale text met, and back.
  std::int32_t locale_number(std::string_view locale);
  const std::string& locale_text(std::int32_t number) const { return locale_texts_[static_cast<std::size_t>(number)]; }
  std::size_t locale_count() const { return locale_texts_.size(); }

  // An empty reference stack, with the room an earlier walk left in it;
  // give it back with recycle_stack once the walk is done. Walks nest, so
  // each takes its own.
  ReferenceStack reuse_stack();
  void recycle_stack(ReferenceStack stack) noexcept;

  // Per output, by locale number: the first locale of the fallback walk
  // from that locale whose candidate search does not end incomplete
  // (kNoLocale when there is none, kUnknown before it is known). A locale's
  // search does not depend on where the walk started, so no (locale,
  // output) pair is searched twice however long the fallback chains are.
  static constexpr std::int32_t kUnknown = -2;
  static constexpr std::int32_t kNoLocale = -1;
  std::vector<std::int32_t>& first_complete(const OutputKey& output);

  // Makes output `number` (its place in the compile's list of outputs) the
  // one the calls below find first: its record is looked up by key once,
  // not once per locale.
  void focus(std::size_t number, const OutputKey& output);

  // The source locale of the output's owner package once looked up, else
  // nullptr; the slot to keep it in.
  const std::string*& owner_source_locale(const OutputKey& output);

 private:
  static constexpr std::uint32_t kNoSource = UINT32_MAX;
  // What the checks keep of one output: one per public output and
  // referenced key, so the flags stand beside the shares rather than
  // wrapping each in an optional (64 bytes, not 96).
  struct OutputFacts {
    SharedMap<ParameterInterface> interface;  // when has_interface
    SharedMap<ParameterContract> contract;    // when has_contract
    std::vector<std::int32_t> first_complete;
    const std::string* owner_source_locale = nullptr;
    const CatalogGraph::Definitions* definitions = nullptr;
    // See remember_interface; kNoSource when not known (or past 32 bits).
    std::uint32_t interface_source = kNoSource;
    bool has_interface = false;
    bool has_contract = false;
    bool definitions_known = false;
  };
  using OutputNode = std::pair<const OutputKey, OutputFacts>;

  // The facts of `output`, added when missing. One output is asked for
  // several times in a row (its checks, its selection, its lowering), so
  // the node found last is kept at hand.
  OutputNode& output_facts(const OutputKey& output);

  StableNodeMap<OutputKey, OutputFacts, OutputKeyHash> outputs_;
  OutputNode* last_output_ = nullptr;  // a node of outputs_, which stay put
  std::vector<OutputNode*> numbered_;  // by output number, once focused
  const CatalogGraph& graph_;
  std::unique_ptr<CatalogLineIndexes> own_lines_;  // when none are given
  CatalogLineIndexes* lines_;
  std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>> locale_numbers_;
  std::vector<std::string> locale_texts_;
  // The locale asked for last (a key of locale_numbers_) and its number:
  // the output loop asks for one locale many times in a row.
  std::string_view last_locale_;
  std::int32_t last_locale_number_ = -1;
  // Walks nest only a few deep: a few spares are all that is ever reused.
  static constexpr std::size_t kSpareStacks = 8;
  std::vector<ReferenceStack> spare_stacks_;  // capacity kSpareStacks
};

// A stack of the state's for the scope of one walk.
class ReusedStack {
 public:
  explicit ReusedStack(GraphCheckState& state) : state_(state), stack_(state.reuse_stack()) {}
  ReusedStack(const ReusedStack&) = delete;
  ReusedStack& operator=(const ReusedStack&) = delete;
  ~ReusedStack() { state_.recycle_stack(std::move(stack_)); }
  ReferenceStack& get() { return stack_; }

 private:
  GraphCheckState& state_;
  ReferenceStack stack_;
};

}  // namespace velto::i18n
