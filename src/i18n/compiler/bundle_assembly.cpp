/*
 * Turns selected definitions into bundle lines and manifest entries, then joins the lines into one
 * artifact per bundle. add_output lowers each selected pattern or private term its bundle lacks,
 * through a shared scratch buffer, and stores it under an internal id; results with operations are
 * also queued in pending_. finish must come after the last add_output, since it drops the caches
 * and line texts, and it resolves the queued entries against the joined artifacts. Several caches
 * are keyed by address, so the graph's packages and patterns must stay in place until then.
 */
#include "i18n/compiler/bundle_assembly.h"

#include <utility>

#include "i18n/compiler/internal_ids.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/owner_sources.h"
#include "i18n/compiler/pattern_lowering.h"
#include "platform/free_pages.h"
#include "platform/worker_thread.h"

namespace velto::i18n {

std::size_t BundleAssembly::LoweredKeyHash::operator()(const LoweredKey& key) const {
  // Pointers and a small index: multiplied apart, their low bits mixed up.
  const auto bundle = reinterpret_cast<std::uintptr_t>(std::get<0>(key));
  const auto node = reinterpret_cast<std::uintptr_t>(std::get<2>(key));
  const std::uint64_t h = (node * 0x9e3779b97f4a7c15ULL) ^ (bundle * 0xc2b2ae3d27d4eb4fULL) ^
                          (static_cast<std::uint64_t>(std::get<1>(key)) * 0x165667b19e3779f9ULL);
  // The multipliers are odd, so an address that is a multiple of 16 still has four zero low bits
  // after its product; the shift folds higher bits down into them.
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Returns the line stored under the id, whether new or already there with the same text. Null
// means the id is taken by a different text, which store_lowered reports as a collision; the line
// already stored is left as it was.
const BundleLineMap::value_type* BundleAssembly::store_line(BundleLineMap& bundle, BumpArena& texts,
                                                            std::string_view id, std::string_view text) {
  // Ids rarely repeat (lowered_ catches the same definition met again), so
  // the share is made first and the map is searched once.
  const auto [at, added] = bundle.try_emplace(SharedString(id));
  if (!added) return at->second.text == text ? &*at : nullptr;
  at->second.text = texts.copy(text);  // the lowering's buffer is reused
  return &*at;
}

// Matches by the string's address, not its characters, so callers must pass the same long-lived
// string each time: add_output passes the key held in lines_. An equal string at another address
// would get a second share.
const SharedString& BundleAssembly::bundle_share(const std::string& bundle) {
  for (const auto& [text, share] : bundle_shares_) {
    if (text == &bundle) return share;
  }
  return bundle_shares_.emplace_back(&bundle, texts_.share(bundle)).second;
}

const BundleAssembly::CatalogTexts& BundleAssembly::catalog_texts(std::size_t index) {
  // Sized for every catalog at once, so references handed out earlier stay valid while the graph's
  // catalog count does not grow.
  if (catalog_texts_.size() < graph_.catalogs.size()) catalog_texts_.resize(graph_.catalogs.size());
  CatalogTexts& texts = catalog_texts_[index];
  // An empty path marks a slot not filled yet; layer and path are filled together on first use.
  if (texts.path.empty()) {
    const CheckedCatalog& catalog = graph_.catalogs[index];
    texts.layer = texts_.share(catalog.layer);
    texts.path = texts_.share(catalog.path);
  }
  return texts;
}

// Packages are told apart by address, and the name is read only on the first call for each. The
// returned reference is meant for use at once, before another package is added.
const BundleAssembly::PackageTexts& BundleAssembly::package_texts(const PackageSpec& package, std::string_view name) {
  for (const auto& [known, texts] : package_texts_) {
    if (known == &package) return texts;
  }
  return package_texts_.emplace_back(&package, PackageTexts{texts_.share(name), texts_.share(package.source_locale)})
      .second;
}

// Builds the part of a manifest entry that depends on the output alone: its owner, the owner's
// source locale and the place of the owner's definition. The selection plays no part, which is why
// add_output can keep the result for later calls with the same output.
I18nResult<BundleAssembly::OwnerFacts> BundleAssembly::find_owner_facts(const OutputKey& output,
                                                                        const CatalogGraph::Definitions* defined) {
  const std::string* owner =
      defined != nullptr && defined->owner != nullptr ? defined->owner : graph_.owner_of(output.message_id);
  const auto package = owner == nullptr ? graph_.packages.end() : graph_.packages.find(*owner);
  if (package == graph_.packages.end()) {
    return internal_graph_error("output " + output_name(output) + " has no selected definition or owner");
  }
  I18nResult<std::size_t> source = owner_source_definition(graph_, output);
  if (!source) return std::move(source.error());
  OwnerFacts facts;
  facts.found = true;
  const PackageTexts& texts = package_texts(package->second, package->first);
  ManifestDefinition definition;
  definition.owner = texts.name;
  definition.owner_source_locale = texts.source_locale;
  definition.definition_path = catalog_texts(source.value()).path;
  const fluent::Message* message =
      defined != nullptr ? defined->message_in(source.value()) : graph_.find_message(source.value(), output.message_id);
  // If the owner's source catalog yields no message, the location comes from a default range
  // instead of an error.
  const ByteRange span = message == nullptr ? ByteRange{} : definition_span(*message, output);
  const LineColumn at = line_indexes_->at(source.value(), span.start);
  definition.definition_start = span.start;
  definition.definition_end = span.end;
  definition.definition_line = at.line;
  definition.definition_column = at.column;
  facts.definition = std::move(definition);
  return facts;
}

I18nResult<const BundleLineMap::value_type*> BundleAssembly::lower_definition(
    BundleLines::value_type& lines, BumpArena& texts, const OutputKey& key, std::size_t index,
    const fluent::Pattern& pattern, const CandidateSelection& selection, const ParameterContract& contract) {
  const CheckedCatalog& catalog = graph_.catalogs[index];
  // Overwrites scratch_, so the result has to be stored before anything else is lowered. A
  // lowering error is returned before any line is added.
  if (auto error = lower_pattern_reusing(scratch_, pattern, LoweringContext{key, index, selection, graph_, contract})) {
    return std::move(*error);
  }
  InternalIdBuffer buffer;
  return store_lowered(lines, texts, output_internal_id(lines.first, key, catalog, buffer), "internal ID", "messages",
                       key, catalog);
}

// Stores what scratch_ holds, for messages and terms alike; id_kind and what only word the
// collision error.
I18nResult<const BundleLineMap::value_type*> BundleAssembly::store_lowered(
    BundleLines::value_type& lines, BumpArena& texts, std::string_view id, std::string_view id_kind,
    std::string_view what, const OutputKey& output, const CheckedCatalog& catalog) {
  const auto* line = store_line(lines.second, texts, id, scratch_.text);
  if (line == nullptr) {
    return I18nError::make(I18nErrorCode::InternalIdCollision,
                           std::string(id_kind) + " " + std::string(id) + " identifies different " + std::string(what));
  }
  // Only a lowering with operations needs source map work. It is queued with its line here and
  // resolved in finish, once the artifact texts exist.
  if (!scratch_.operations.empty()) pending_.collect(scratch_, output_name(output), lines, *line, catalog);
  return line;
}

// Without a number there is no slot to keep owner facts in, so they are worked out afresh on each
// call.
I18nResult<ManifestEntry> BundleAssembly::add_output(const OutputKey& output, const CandidateSelection& selection,
                                                     SharedMap<ParameterInterface> interface,
                                                     SharedMap<ParameterContract> contract,
                                                     const ContractOf& contract_of) {
  return add_output(nullptr, output, selection, std::move(interface), std::move(contract), contract_of);
}

// The number must stand for the same output on every call: the kept facts are reused without
// comparing the output. Any number is accepted, as the table grows to fit.
I18nResult<ManifestEntry> BundleAssembly::add_output(std::size_t number, const OutputKey& output,
                                                     const CandidateSelection& selection,
                                                     SharedMap<ParameterInterface> interface,
                                                     SharedMap<ParameterContract> contract,
                                                     const ContractOf& contract_of) {
  if (number >= owner_facts_.size()) owner_facts_.resize(number + 1);
  // Taken after the resize, which may move the slots; it is passed on for this call only.
  OwnerFacts& facts = owner_facts_[number];
  if (facts.definitions == nullptr) facts.definitions = graph_.definitions_of(output.message_id);
  return add_output(&facts, output, selection, std::move(interface), std::move(contract), contract_of);
}

I18nResult<ManifestEntry> BundleAssembly::add_output(OwnerFacts* facts, const OutputKey& output,
                                                     const CandidateSelection& selection,
                                                     SharedMap<ParameterInterface> interface,
                                                     SharedMap<ParameterContract> contract,
                                                     const ContractOf& contract_of) {
  const std::string& bundle = selection.locale;
  // The address of this entry's key serves as the bundle's identity in lowered_, line_texts_ and
  // the shares, so entries of lines_ must not move.
  const auto [bundle_lines, new_bundle] = lines_.try_emplace(bundle);
  BundleLines::value_type& lines = *bundle_lines;
  // Blocks of up to 1 MiB: a bundle's texts take a few dozen.
  BumpArena& texts = line_texts_.try_emplace(&lines.first, 64 * 1024, 1024 * 1024).first->second;
  // About one line per public output: sized once instead of rehashed as it grows.
  if (new_bundle) {
    lines.second.reserve(graph_.output_sources.size());
    lowered_.reserve(lowered_.size() + graph_.output_sources.size());
  }
  // The output's own definition is among the selected ones: its line's id
  // is the manifest entry's.
  const BundleLineMap::value_type* output_line = nullptr;
  for (const auto& [key, index] : selection.definitions) {
    const CheckedCatalog* catalog = graph_.catalog(index);
    if (catalog == nullptr || !catalog->parsed) return internal_graph_error("selected catalog is missing");
    // The line depends only on these three: the contract is the key's own
    // and the selection's choices in one locale are the same for every
    // output that reaches the key.
    const fluent::Pattern* pattern = facts != nullptr && facts->definitions != nullptr && key == output
                                         ? find_output_pattern(*facts->definitions, index, key)
                                         : find_output_pattern(graph_, index, key);
    if (pattern == nullptr) return internal_graph_error("selected definition " + output_name(key) + " has no pattern");
    // A null slot means the pattern has not been lowered for this bundle. It is filled only on
    // success, so an error leaves it null. When a second output in the same locale reaches the
    // same pattern, the slot already holds the line and the lowering is skipped.
    const BundleLineMap::value_type*& lowered =
        lowered_.try_emplace(LoweredKey(&lines.first, index, pattern)).first->second;
    if (lowered != nullptr) {
      // The line may have been made while handling another output that refers to this one; the
      // manifest entry still needs its id.
      if (key == output) output_line = lowered;
      continue;
    }
    // The output's own contract is at hand; a referenced key's is inferred.
    std::optional<I18nResult<ParameterContract>> key_contract;
    if (!(key == output)) {
      key_contract.emplace(contract_of(key));
      if (!*key_contract) return std::move(key_contract->error());
    }
    I18nResult<const BundleLineMap::value_type*> line = lower_definition(
        lines, texts, key, index, *pattern, selection, key_contract ? key_contract->value() : contract.get());
    if (!line) return std::move(line.error());
    lowered = line.value();
    if (key == output) output_line = line.value();
  }

  // Private terms are lowered against this empty contract, not the contract of the output that
  // reached them, so that their shared line does not vary with the output.
  const ParameterContract no_contract;
  for (const auto& [index, term] : selection.private_terms) {
    const CheckedCatalog* catalog = graph_.catalog(index);
    if (catalog == nullptr || !catalog->parsed) return internal_graph_error("selected catalog is missing");
    const auto found = catalog->parsed->terms.find(term);
    if (found == catalog->parsed->terms.end())
      return internal_graph_error("selected private term -" + term + " is missing");
    const BundleLineMap::value_type*& lowered =
        lowered_.try_emplace(LoweredKey(&lines.first, index, &found->second)).first->second;
    if (lowered != nullptr) continue;
    // The output passed here is just the first in this bundle to reach the term; later ones find
    // the slot filled and skip the lowering.
    if (auto error = lower_pattern_reusing(scratch_, found->second.value,
                                           LoweringContext{output, index, selection, graph_, no_contract})) {
      return std::move(*error);
    }
    InternalIdBuffer buffer;
    I18nResult<const BundleLineMap::value_type*> line = store_lowered(
        lines, texts, private_term_id(bundle, term, *catalog, buffer), "internal term ID", "terms", output, *catalog);
    if (!line) return std::move(line.error());
    lowered = line.value();
  }

  // Guards the two dereferences below: the chosen catalog's index and the line that supplies the
  // internal id.
  const auto selected = selection.definitions.find(output);
  if (selected == selection.definitions.end() || output_line == nullptr) {
    return internal_graph_error("output " + output_name(output) + " has no selected definition or owner");
  }
  OwnerFacts fresh_facts;
  if (facts == nullptr || !facts->found) {
    I18nResult<OwnerFacts> fresh = find_owner_facts(output, facts != nullptr ? facts->definitions : nullptr);
    if (!fresh) return std::move(fresh.error());
    fresh_facts = std::move(fresh.value());
    if (facts != nullptr) {
      // The definitions looked up earlier are carried over first, since the assignment replaces
      // the whole slot and would otherwise clear them.
      fresh_facts.definitions = facts->definitions;
      *facts = fresh_facts;
    }
  }
  const OwnerFacts& found = facts != nullptr ? *facts : fresh_facts;
  // The selected catalog may differ from the owner's source catalog: the entry's definition
  // describes the latter, selected_layer and selected_path the former.
  const CatalogTexts& chosen = catalog_texts(selected->second);

  ManifestEntry entry;
  entry.definition = found.definition;
  entry.bundle_locale = bundle_share(lines.first);
  entry.internal_id = output_line->first;
  entry.contract = std::move(contract);
  entry.interface = std::move(interface);
  entry.selected_layer = chosen.layer;
  entry.selected_path = chosen.path;
  return entry;
}

// Fills the artifacts and then the source maps of the result. The compiler version and manifest
// must already be set when a revision hasher is given, since it reads them here. If resolving the
// maps fails, the error is returned with the artifacts already in place.
std::optional<I18nError> BundleAssembly::finish(const FormatRegistrySpec& registry, CompileResult& result,
                                                RevisionHasher* revision) {
  // What only the loop needed goes before the texts are joined and the
  // maps resolved, where a compile needs the most memory.
  lowered_.clear();
  scratch_ = LoweredPattern();
  // Swapping with an empty vector gives the storage back, which clear() would not do.
  std::vector<OwnerFacts>().swap(owner_facts_);
  // The loop's state and lookups left holes all over the heap, which the
  // joined texts and the source maps (large single blocks) cannot take:
  // handed back first, they are not counted under those. The lines are
  // put in order meanwhile, which asks the allocator for nothing, while
  // another thread walks the heap (a walk of some milliseconds, which
  // would otherwise hold the compile up). A small compile leaves too
  // little to be worth the walk.
  constexpr std::size_t kReleaseFrom = 16384;  // lines
  std::vector<std::pair<const std::string*, BundleJoin>> joins;
  joins.reserve(lines_.size());
  std::size_t line_count = 0;
  for (auto& [locale, lines] : lines_) {
    // A bundle without lines gets no artifact.
    if (lines.empty()) continue;
    joins.emplace_back(&locale, BundleJoin(lines));
    line_count += lines.size();
  }
  // The count is over all bundles together: two of 8192 lines reach the limit of 16384, one of
  // 16383 does not.
  const bool release = line_count >= kReleaseFrom;
  // Without a thread to be had, the pages are handed back after the sort.
  platform::WorkerThread releasing;
  if (release) releasing.start(platform::release_free_heap_pages);
  for (auto& [locale, join] : joins) join.sort();
  // Joining the thread before any text is built keeps the release ahead of the large allocations
  // it is meant to make room for.
  if (releasing.started()) {
    releasing.join();
  } else if (release) {
    platform::release_free_heap_pages();
  }
  // Each bundle's arena is dropped as soon as its text is joined, so the pieces of all bundles are
  // not held beside all the joined texts. A line's stored text must not be read after this.
  for (auto& [locale, join] : joins) {
    result.artifacts.emplace(*locale, join.text());
    line_texts_.erase(locale);  // copied: its blocks go
  }
  // Starts before the source maps are resolved, so the hasher is handed the artifacts and manifest
  // without waiting for them.
  if (revision != nullptr) revision->start_head(result.compiler_version, result.artifacts, result.manifest);
  I18nResult<std::vector<SourceMapEntry>> maps =
      resolve_source_maps(pending_.entries(), result.artifacts, registry, *line_indexes_);
  if (!maps) return std::move(maps.error());
  result.source_maps = std::move(maps.value());
  return std::nullopt;
}

}  // namespace velto::i18n
