/*
 * Infers the parameters a caller must pass to an output by walking, depth first, the references of
 * its owner-source pattern. Each message step collects the pattern's own variables, merges in the
 * interfaces of referenced messages and then terms, sorts the declaration sites and stores the
 * result in the state, where later calls find it. Messages and terms call each other and share one
 * reference stack, which holds the definitions in progress and so exposes cycles; every recursive
 * call must pass it on. An error ends the whole walk without storing the unfinished interfaces.
 */
#include "i18n/compiler/parameter_inference.h"

#include <algorithm>
#include <tuple>

#include "i18n/catalog/locate_message.h"
#include "i18n/catalog/param_declarations.h"
#include "i18n/catalog/pattern_variables.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/owner_sources.h"

namespace velto::i18n {
namespace {

// Merges a referenced definition's interface, every entry inherited.
std::optional<I18nError> merge_inherited(ParameterInterface& into, const ParameterInterface& from,
                                         const CheckedCatalog& catalog, std::string_view message_id) {
  // Copies each entry, because `from` is an interface the state keeps and must stay unchanged for
  // its other users. `direct` is cleared so that it ends up true only if the message's own pattern
  // uses the name.
  for (const auto& [name, metadata] : from) {
    ParameterMetadata inherited = metadata;
    inherited.direct = false;
    if (auto error = merge_inherited_param(into, name, std::move(inherited), catalog, message_id)) return error;
  }
  return std::nullopt;
}

// The output's owner-source catalog and pattern, and the interface of its
// own variables. Kept out of the recursive step, whose frame is then small
// enough for a hundred nested references on any thread.
struct OwnInterface {
  // `catalog` and `pattern` are filled only at the end of own_interface, so with `error` set they
  // still hold 0 and null and must not be used.
  std::size_t catalog = 0;
  const fluent::Pattern* pattern = nullptr;
  ParameterInterface interface;
  std::optional<I18nError> error;
};

[[gnu::noinline]] OwnInterface own_interface(GraphCheckState& state, const OutputKey& output) {
  OwnInterface own;
  const auto fail = [&own](I18nError error) {
    own.error = std::move(error);
    return std::move(own);
  };
  ParameterInterface& interface = own.interface;
  const CatalogGraph& graph = state.graph();
  I18nResult<std::size_t> k = owner_source_definition(graph, output);
  if (!k) return fail(std::move(k.error()));
  const CheckedCatalog& catalog = graph.catalogs.at(k.value());
  const CatalogGraph::Definitions* defined = state.definitions_of(output);
  const fluent::Message* message_entry =
      defined != nullptr ? defined->message_in(k.value()) : graph.find_message(k.value(), output.message_id);
  const fluent::Pattern* pattern = message_entry == nullptr ? nullptr : find_output_pattern(*message_entry, output);
  if (pattern == nullptr) {
    return fail(internal_graph_error("owner source of " + output_name(output) + " does not define it"));
  }
  const fluent::Message& message = *message_entry;
  I18nResult<ParamDeclarations> declarations = parse_param_declarations(message, catalog);
  if (!declarations) return fail(std::move(declarations.error()));
  // A declaration is used when the output's own pattern uses it: only a
  // message declaring a name its output does not use (most declare none)
  // needs its other patterns walked to find whether it is unused.
  const std::vector<std::string> variables = pattern_variables(*pattern);
  // binary_search needs `variables` in ascending order. If the message declares `count` and `name`
  // and this pattern uses only `$count`, all_own is false and check_unused_params looks at the
  // whole message.
  const bool all_own = std::all_of(declarations.value().begin(), declarations.value().end(), [&](const auto& declared) {
    return std::binary_search(variables.begin(), variables.end(), declared.first);
  });
  if (!all_own) {
    std::map<std::string, std::string> declared_types;
    for (const auto& [name, declaration] : declarations.value()) declared_types.emplace(name, declaration.type_name);
    if (auto error = check_unused_params(message, declared_types, catalog)) return fail(std::move(*error));
  }

  // Goes by use, not by declaration: a parameter declared for another pattern of the message gets
  // no entry here.
  for (const std::string& name : variables) {
    ParameterMetadata metadata;
    metadata.direct = true;
    ParameterDeclarationMetadata site;
    site.path = catalog.path;
    const auto declared = declarations.value().find(name);
    if (declared != declarations.value().end()) {
      metadata.type_name = declared->second.type_name;
      site.start = declared->second.start;
      site.end = declared->second.end;
      site.description = declared->second.description;
      site.annotated = true;
    } else if (catalog.missing_param_type == MissingParamPolicy::Error) {
      return fail(locate_message_diagnostic(
          I18nErrorCode::ParamMissing,
          "message " + output.message_id + " uses $" + name + " without an @param declaration", catalog,
          output.message_id));
    } else {
      // Under a policy other than Error an undeclared variable becomes a scalar. Its site is the
      // place of use, or the message's identifier if no use is found.
      metadata.type_name = "scalar";
      const ByteRange use =
          find_variable_use(message, name).value_or(ByteRange{message.id.name.start(), message.id.name.end()});
      site.start = use.start;
      site.end = use.end;
    }
    const LineColumn place = state.line_column(k.value(), site.start);
    site.line = place.line;
    site.column = place.column;
    metadata.declarations.push_back(std::move(site));
    if (auto error = merge_inherited_param(interface, name, std::move(metadata), catalog, output.message_id)) {
      return fail(std::move(*error));
    }
  }
  own.catalog = k.value();
  own.pattern = pattern;
  return own;
}

// Pops the stack on every way out of one inference step.
struct PopOnExit {
  ReferenceStack& stack;
  ~PopOnExit() { stack.pop(); }
};

}  // namespace

// Adds a name or folds it into the entry already there. Types are compared as plain text, so a
// `$count` left as `scalar` in one message and declared `number` in another is a conflict, not a
// refinement. With equal types, `direct` stays true once set and the new declaration sites go to
// the end of the list.
std::optional<I18nError> merge_inherited_param(ParameterInterface& interface, const std::string& name,
                                               ParameterMetadata metadata, const CheckedCatalog& catalog,
                                               std::string_view message_id) {
  const auto found = interface.find(name);
  if (found == interface.end()) {
    interface.emplace(name, std::move(metadata));
    return std::nullopt;
  }
  ParameterMetadata& entry = found->second;
  if (entry.type_name != metadata.type_name) {
    return locate_message_diagnostic(
        I18nErrorCode::TransitiveTypeConflict,
        "$" + name + " is inherited as both " + entry.type_name + " and " + metadata.type_name, catalog, message_id);
  }
  entry.direct = entry.direct || metadata.direct;
  auto& list = entry.declarations;
  list.insert(list.end(), std::make_move_iterator(metadata.declarations.begin()),
              std::make_move_iterator(metadata.declarations.end()));
  return std::nullopt;
}

// A stable sort keeps equal keys in the order they were appended, and
// dropping adjacent repeats gives the same list whether done once at the
// end or after every merge: one pass per finished interface suffices.
void sort_declarations(ParameterInterface& interface) {
  for (auto& entry : interface) {
    auto& list = entry.second.declarations;
    if (list.size() < 2) continue;
    std::stable_sort(
        list.begin(), list.end(), [](const ParameterDeclarationMetadata& a, const ParameterDeclarationMetadata& b) {
          return std::tie(a.path, a.start, a.end, a.description) < std::tie(b.path, b.start, b.end, b.description);
        });
    // If a message references two others that both reference a third, the third's sites arrive
    // twice. Sorting has put the equal ones side by side, as unique needs.
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
}

I18nResult<const ParameterInterface*> infer_message_params(GraphCheckState& state, const OutputKey& output,
                                                           ReferenceStack& stack) {
  // A definition on the stack is still being inferred, so a finished one
  // is never on it: looking the finished ones up first changes nothing.
  if (const ParameterInterface* known = state.inferred_interface(output)) return known;
  ReferenceNode node = output;
  // With `a` referencing `b` and `b` referencing `a`, the second visit to `a` finds it on the
  // stack and ends here. The test must precede the push, which moves the node away and would make
  // the step find itself.
  if (stack.contains(node)) return reference_cycle_error(node);
  if (auto error = stack.push(std::move(node))) return std::move(*error);
  // Created only after a successful push; any earlier, a refused push would pop the caller's
  // entry.
  PopOnExit pop{stack};

  OwnInterface own = own_interface(state, output);
  if (own.error) return std::move(*own.error);
  ParameterInterface& interface = own.interface;
  const CheckedCatalog& catalog = state.graph().catalogs[own.catalog];
  const fluent::Pattern* pattern = own.pattern;
  const std::size_t source_index = own.catalog;
  for (const OutputKey& reference : message_references(*pattern)) {
    I18nResult<const ParameterInterface*> sub = infer_message_params(state, reference, stack);
    if (!sub) return std::move(sub.error());
    if (auto error = merge_inherited(interface, *sub.value(), catalog, output.message_id)) return std::move(*error);
  }
  // Terms are looked up in the source catalog that holds this pattern, while message references
  // are resolved through their own owners.
  for (const std::string& term : term_references(*pattern)) {
    I18nResult<const ParameterInterface*> sub = infer_term_params(state, source_index, term, stack, output.message_id);
    if (!sub) return std::move(sub.error());
    if (auto error = merge_inherited(interface, *sub.value(), catalog, output.message_id)) return std::move(*error);
  }
  // Later merges copy from the stored interface, so sorting has to happen before it is handed
  // over; after the move `interface` must not be read.
  sort_declarations(interface);
  return state.remember_interface(output, std::move(interface), source_index);
}

I18nResult<const ParameterInterface*> infer_known_or_anew(GraphCheckState& state, const OutputKey& output) {
  if (const ParameterInterface* known = state.inferred_interface(output)) return known;
  // For callers without a stack; the recursive steps pass theirs on instead. The lookup above
  // comes first so that a known output needs no stack.
  ReusedStack stack(state);
  return infer_message_params(state, output, stack.get());
}

// Results are kept by catalog as well as name, since catalogs 3 and 5 may each define a term
// `brand` with different references. `message_id` only places the errors: it is the message whose
// walk led here, and as failures are not stored, another message gets the error at its own place.
I18nResult<const ParameterInterface*> infer_term_params(GraphCheckState& state, std::size_t catalog_index,
                                                        const std::string& term, ReferenceStack& stack,
                                                        std::string_view message_id) {
  ReferenceNode node = TermNode{catalog_index, term};
  if (stack.contains(node)) return reference_cycle_error(node);
  if (const auto known = state.term_interfaces.find(std::pair(catalog_index, term));
      known != state.term_interfaces.end()) {
    return &known->second;
  }
  const CheckedCatalog& catalog = state.graph().catalogs.at(catalog_index);
  const fluent::Pattern* pattern = find_term_pattern(*catalog.parsed, term);
  if (pattern == nullptr) {
    return locate_message_diagnostic(I18nErrorCode::OwnerSourceOutputMissing,
                                     "source message references missing private term -" + term, catalog, message_id);
  }
  if (has_pattern_variables(*pattern)) {
    return locate_message_diagnostic(
        I18nErrorCode::UnsupportedTermVariable,
        "private term -" + term + " uses variables; parameterized private terms are not supported yet", catalog,
        message_id);
  }
  if (auto error = stack.push(std::move(node))) return std::move(*error);
  PopOnExit pop{stack};

  // Starts empty because a term with variables of its own was refused above; entries come only
  // from the messages and terms it references.
  ParameterInterface interface;
  for (const OutputKey& reference : message_references(*pattern)) {
    I18nResult<const ParameterInterface*> sub = infer_message_params(state, reference, stack);
    if (!sub) return std::move(sub.error());
    if (auto error = merge_inherited(interface, *sub.value(), catalog, message_id)) return std::move(*error);
  }
  for (const std::string& inner : term_references(*pattern)) {
    // An inner term is sought in the same catalog as the outer one, and errors still name the
    // message that led here.
    I18nResult<const ParameterInterface*> sub = infer_term_params(state, catalog_index, inner, stack, message_id);
    if (!sub) return std::move(sub.error());
    if (auto error = merge_inherited(interface, *sub.value(), catalog, message_id)) return std::move(*error);
  }
  sort_declarations(interface);
  return &state.term_interfaces.emplace(std::pair(catalog_index, term), std::move(interface)).first->second;
}

}  // namespace velto::i18n
