/*
 * Compares the variables each owned message uses with those it declares, and turns the difference
 * into warnings. For each owner in the graph it finds the source catalog, gathers names from the
 * value and the attributes, and places a warning at a use of each undeclared name. An owner whose
 * source can't be resolved is an internal error that ends the whole report.
 */
#include "i18n/compiler/missing_param_types.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "i18n/catalog/param_declarations.h"
#include "i18n/catalog/pattern_variables.h"
#include "i18n/compiler/line_index.h"
#include "i18n/compiler/owner_sources.h"
#include "i18n/compiler/reference_walkers.h"

namespace velto::i18n {

I18nResult<std::vector<CompilerDiagnostic>> report_missing_param_types(const CatalogGraph& graph) {
  std::vector<CompilerDiagnostic> out;
  // One line index per catalog that gets a finding, built on first use.
  std::map<std::size_t, std::unique_ptr<LineIndex>> lines;
  for (const auto& entry : graph.owners) {
    const std::string& id = entry.first;
    I18nResult<std::size_t> index = owner_source_index(graph, id);
    if (!index) return std::move(index.error());
    const CheckedCatalog* catalog = graph.catalog(index.value());
    if (catalog == nullptr || !catalog->parsed) return internal_graph_error("owner source of " + id + " is missing");
    // Comes after the parse check, so a missing parse is an error under any policy, but before
    // declarations are read, so other policies skip that work.
    if (catalog->missing_param_type != MissingParamPolicy::Warning) continue;
    const auto found = catalog->parsed->messages.find(id);
    if (found == catalog->parsed->messages.end()) {
      return internal_graph_error("owner source of " + id + " does not define it");
    }
    const fluent::Message& message = found->second;
    auto declared = collect_param_declarations(message, *catalog);
    if (!declared) return std::move(declared.error());

    // A set gives one warning per name however often it is used: `$count` in the value and in two
    // attributes counts once.
    std::set<std::string> used;
    if (message.value) {
      for (std::string& name : pattern_variables(*message.value)) used.insert(std::move(name));
    }
    for (const fluent::Attribute& attribute : message.attributes) {
      for (std::string& name : collect_pattern_variables(attribute.value)) used.insert(std::move(name));
    }
    for (const std::string& name : used) {
      if (declared.value().contains(name)) continue;
      // If no use is found, the warning covers the message's own name instead.
      const ByteRange range =
          find_variable_use(message, name).value_or(ByteRange{message.id.name.start(), message.id.name.end()});
      std::unique_ptr<LineIndex>& index_of = lines[index.value()];
      if (!index_of) index_of = std::make_unique<LineIndex>(catalog->source);
      const LineColumn place = index_of->at(range.start);
      out.push_back(CompilerDiagnostic{"velto.i18n.missing-param-type", "warning",
                                       "Message " + id + " uses $" + name + " without an @param type declaration.",
                                       catalog->path, range.start, range.end, place.line, place.column, id});
    }
  }
  // Two warnings can tie on all three keys, as when both fall back to the message's name; the
  // stable sort then keeps them in variable name order.
  std::stable_sort(out.begin(), out.end(), [](const CompilerDiagnostic& a, const CompilerDiagnostic& b) {
    if (a.path != b.path) return a.path < b.path;
    if (a.start != b.start) return a.start < b.start;
    return a.message_id < b.message_id;
  });
  return out;
}

}  // namespace velto::i18n
