/*
 * Parses a component script as a module and joins two views of it: what a walk over the top-level
 * statements collects, and what scope analysis knows about each symbol. Destructured fields gain
 * the places where their local name is used, and unresolved names are kept only where they lie
 * inside an initializer. The script is parsed without a wrapper, so node offsets are already
 * offsets in the input.
 */
#include "template_parser/analysis/component_source.h"

#include <algorithm>

#include "js/parser.h"
#include "js/scope.h"
#include "template_parser/analysis/component_walks.h"

namespace velto::template_parser {

namespace {

void sort_scope_writes(std::vector<ScopeWrite>& writes) {
  if (writes.size() < 2) return;
  std::stable_sort(writes.begin(), writes.end(), [](const ScopeWrite& a, const ScopeWrite& b) {
    if (a.key_start != b.key_start) return a.key_start < b.key_start;
    if (a.key_end != b.key_end) return a.key_end < b.key_end;
    return a.name < b.name;
  });
  // std::unique drops only neighbouring equals, so the sort has to come first.
  writes.erase(std::unique(writes.begin(), writes.end()), writes.end());
}

std::vector<ComponentSourceFact> build_facts(std::vector<DestructuredField>& fields, const js::SemanticModel& model) {
  std::vector<ComponentSourceFact> facts;
  facts.reserve(fields.size());
  for (DestructuredField& f : fields) {
    // Moves the strings out of `fields`, so the caller must not read a field's key or local name
    // afterwards.
    ComponentSourceFact fact{std::move(f.key), std::move(f.local), f.start, f.end, {}};
    // A field without a symbol still yields a fact, with no ranges; kNone must not be used as an
    // index into the symbols.
    if (f.symbol != js::kNone) {
      for (const js::Node* ref : model.symbols[f.symbol].references) fact.ranges.emplace_back(ref->start, ref->end);
      std::sort(fact.ranges.begin(), fact.ranges.end());
      fact.ranges.erase(std::unique(fact.ranges.begin(), fact.ranges.end()), fact.ranges.end());
    }
    facts.push_back(std::move(fact));
  }
  if (facts.size() >= 2) {
    std::stable_sort(facts.begin(), facts.end(), [](const ComponentSourceFact& a, const ComponentSourceFact& b) {
      if (a.start != b.start) return a.start < b.start;
      if (a.end != b.end) return a.end < b.end;
      return a.local < b.local;
    });
    facts.erase(std::unique(facts.begin(), facts.end()), facts.end());
  }
  return facts;
}

}  // namespace

ComponentSourceFacts analyze_component_source_impl(std::string_view input) {
  ComponentSourceFacts result;
  auto tree = js::parse_module(input);
  if (tree->failed) return result;
  js::SemanticResult semantic = js::analyze_scopes(*tree);
  if (semantic.error) return result;

  ComponentCallFinder finder;
  const js::Node* program = tree->program;
  for (std::uint32_t i = 0; i < program->count; ++i) finder.walk(program->kids[i]);

  result.scope_writes = std::move(finder.scope_writes);
  sort_scope_writes(result.scope_writes);
  result.facts = build_facts(finder.fields, semantic.model);

  for (const js::UnresolvedName& name : semantic.model.unresolved) {
    for (const js::Node* ref : name.references) {
      std::uint64_t s = ref->start, e = ref->end;
      if (s >= e) continue;
      // A reference must lie wholly inside one range: with 10 to 30, one at 12 to 15 is kept and
      // one at 40 to 43 is not. Stopping at the first match adds it once even where ranges
      // overlap.
      for (const auto& range : finder.initializer_ranges) {
        if (s >= range.first && e <= range.second) {
          result.identifiers.push_back({std::string(name.name), s, e});
          break;
        }
      }
    }
  }
  sort_identifier_ranges(result.identifiers, true);
  result.ok = true;
  return result;
}

}  // namespace velto::template_parser
