// What the output loop accumulates over a whole compile: the compiled line
// of every selected definition and private term per bundle locale (one per
// internal id, a different line under one id refused), the pending source
// maps, and the manifest entries; then the joined artifact texts and the
// resolved source maps.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "i18n/artifact/artifact_revision.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/catalog_line_indexes.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/source_maps.h"
#include "i18n/compiler/stable_node_map.h"
#include "i18n/error/i18n_error.h"
#include "text/bump_arena.h"

namespace velto::i18n {

class BundleAssembly {
 public:
  // The contract a selected definition is lowered against.
  using ContractOf = std::function<I18nResult<ParameterContract>(const OutputKey&)>;

  // `graph` must outlive the assembly: pending records refer to its sources.
  // So must `lines`, the compile's line indexes, when given (else the
  // assembly keeps its own).
  explicit BundleAssembly(const CatalogGraph& graph, CatalogLineIndexes* lines = nullptr)
      : graph_(graph),
        own_line_indexes_(lines == nullptr ? std::make_unique<CatalogLineIndexes>(graph) : nullptr),
        line_indexes_(lines == nullptr ? own_line_indexes_.get() : lines) {}

  // Lowers the definitions of `selection` (ascending key) and then its
  // private terms into the selection's bundle locale, and returns the
  // manifest entry of `output`. A definition or term already lowered into
  // that locale from the same catalog is not lowered again. `contract` is
  // the output's own (what `contract_of` gives for it): its definition is
  // lowered against it, the other keys against `contract_of`.
  I18nResult<ManifestEntry> add_output(const OutputKey& output, const CandidateSelection& selection,
                                       SharedMap<ParameterInterface> interface, SharedMap<ParameterContract> contract,
                                       const ContractOf& contract_of);
  // The same for the output numbered `number` (its place in the list of
  // outputs, the same in every locale): where it is defined is found once
  // and kept for the other locales.
  I18nResult<ManifestEntry> add_output(std::size_t number, const OutputKey& output, const CandidateSelection& selection,
                                       SharedMap<ParameterInterface> interface, SharedMap<ParameterContract> contract,
                                       const ContractOf& contract_of);

  // Joins the artifact texts into `result.artifacts` and resolves the
  // source maps into `result.source_maps`; the format checks of every
  // operation run here, after all outputs are lowered. `revision`, when
  // given, starts its head (the texts and the manifest, now final) while the
  // maps are resolved.
  std::optional<I18nError> finish(const FormatRegistrySpec& registry, CompileResult& result,
                                  RevisionHasher* revision = nullptr);

 private:
  // Stores the pattern `text` under `id` in `bundle`, its copy in `texts`;
  // nullptr when another text is there.
  const BundleLineMap::value_type* store_line(BundleLineMap& bundle, BumpArena& texts, std::string_view id,
                                              std::string_view text);

  // Lowers the selected definition `key` of catalog `index` into `lines`
  // against its contract, and stores its line and pending source maps.
  I18nResult<const BundleLineMap::value_type*> lower_definition(BundleLines::value_type& lines, BumpArena& texts,
                                                                const OutputKey& key, std::size_t index,
                                                                const fluent::Pattern& pattern,
                                                                const CandidateSelection& selection,
                                                                const ParameterContract& contract);
  // Stores scratch_'s text under `id` (of the given kind: "internal ID",
  // "internal term ID") in `lines` and collects its pending source maps
  // for `output`; an I18N_INTERNAL_ID_COLLISION when `id` already holds
  // another text of `what` ("messages", "terms").
  I18nResult<const BundleLineMap::value_type*> store_lowered(BundleLines::value_type& lines, BumpArena& texts,
                                                             std::string_view id, std::string_view id_kind,
                                                             std::string_view what, const OutputKey& output,
                                                             const CheckedCatalog& catalog);

  // Where an output is defined: the same for every locale. The texts are
  // shares of the assembly's copies, which every entry naming them holds.
  struct OwnerFacts {
    bool found = false;
    // One record for the output's entries in every locale.
    SharedRecord<ManifestDefinition> definition;
    // The output's message id in the graph's index, looked up once.
    const CatalogGraph::Definitions* definitions = nullptr;
  };
  // `defined`: the definitions of the output's id when known.
  I18nResult<OwnerFacts> find_owner_facts(const OutputKey& output, const CatalogGraph::Definitions* defined);
  // A package's name and source locale, shared by the entries it owns.
  struct PackageTexts {
    SharedString name;
    SharedString source_locale;
  };
  const PackageTexts& package_texts(const PackageSpec& package, std::string_view name);
  std::vector<std::pair<const PackageSpec*, PackageTexts>> package_texts_;  // the few packages met
  I18nResult<ManifestEntry> add_output(OwnerFacts* facts, const OutputKey& output, const CandidateSelection& selection,
                                       SharedMap<ParameterInterface> interface, SharedMap<ParameterContract> contract,
                                       const ContractOf& contract_of);

  // The layer and path of catalog `index`, shared by the entries selecting it.
  struct CatalogTexts {
    SharedString layer;
    SharedString path;
  };
  const CatalogTexts& catalog_texts(std::size_t index);

  // The share of a bundle locale (a key of lines_), from the few made.
  const SharedString& bundle_share(const std::string& bundle);
  std::vector<std::pair<const std::string*, SharedString>> bundle_shares_;

  const CatalogGraph& graph_;
  std::unique_ptr<CatalogLineIndexes> own_line_indexes_;  // when none are given
  CatalogLineIndexes* line_indexes_;
  BundleLines lines_;
  // The pattern texts of each bundle's lines (by its key in lines_), until
  // that bundle is joined.
  std::map<const std::string*, BumpArena> line_texts_;
  PendingSourceMaps pending_;
  LoweredPattern scratch_;                   // each lowering's text and operations, room kept
  std::vector<OwnerFacts> owner_facts_;      // by output number
  std::vector<CatalogTexts> catalog_texts_;  // by catalog index, once made
  // One copy of each owner, locale and path text that entries name.
  SharedStringPool texts_;
  // (bundle, catalog index, pattern or term lowered there) -> its line,
  // whose key is the entry's internal id: the parse's nodes stand for the
  // output key or term id, and the id is hashed once per entry. Asked once
  // per selected definition; an entry stays put while its line is lowered.
  using LoweredKey = std::tuple<const std::string*, std::size_t, const void*>;
  struct LoweredKeyHash {
    std::size_t operator()(const LoweredKey& key) const;
  };
  StableNodeMap<LoweredKey, const BundleLineMap::value_type*, LoweredKeyHash> lowered_;
};

}  // namespace velto::i18n
