/*
 * Reads link units back and turns their catalogs into checked catalogs for a compile. Parsing
 * already refuses a malformed layout or a source range outside it, so the later steps can locate
 * errors by offsets into the layout. A parsed unit then has its schema, compiler version and
 * revision compared, and after that each catalog's digests, ids and bidi controls. The first
 * failure ends the load. Packages are added to the request, while catalogs are returned with the
 * layout in place of their source.
 */
#include "i18n/artifact/link_unit_reader.h"

#include "fluent/bidi.h"
#include "i18n/artifact/parsed_catalog_json.h"
#include "i18n/catalog/catalog_check.h"
#include "i18n/catalog/literal_bidi.h"
#include "i18n/catalog/pattern_walk.h"
#include "json/quoted_form.h"
#include "json/records.h"

namespace velto::i18n {
namespace {

using json::Field;
using json::Reader;

// A field's position in this table is the case number in the switch below, so the two must change
// together.
constexpr Field kLinkCatalogFields[] = {
    {"path"}, {"package"}, {"locale"}, {"source_digest"}, {"diagnostic_layout"}, {"missing_param_type"}, {"parsed"}};

bool read_link_catalog(Reader& r, LinkCatalog& out) {
  // Read into a local first: the layout and the parse are separate members, and the checks that
  // need both must wait for the whole record.
  ParsedCatalog parsed;
  if (!json::read_record(r, "LinkCatalog", kLinkCatalogFields, [&](std::size_t f) {
        switch (f) {
          case 0: return r.read_string(out.path);
          case 1: return r.read_string(out.package);
          case 2: return r.read_string(out.locale);
          case 3: return r.read_string(out.source_digest);
          case 4: return r.read_string(out.diagnostic_layout);
          case 5: return read_missing_param_policy(r, out.missing_param_type);
          default: return read_parsed_catalog(r, parsed);
        }
      })) {
    return false;
  }
  // Positions in the catalog are lines and columns of its layout, and the
  // compiler cuts expression ranges out of it: it must be what a writer
  // makes, and hold every leaf on its character boundaries.
  if (!is_diagnostic_layout(out.diagnostic_layout)) return r.fail("invalid diagnostic layout");
  if (first_span_outside(parsed, out.diagnostic_layout) != nullptr) {
    return r.fail("compiled Fluent source range outside the diagnostic layout");
  }
  // Reached only after the checks, so a record that fails leaves out.parsed unset, though its
  // strings may already be filled. From here on the parse is shared and const.
  out.parsed = std::make_shared<const ParsedCatalog>(std::move(parsed));
  return true;
}

// As above, the position here is the case number in read_link_unit.
constexpr Field kLinkUnitFields[] = {
    {"schema_version"}, {"compiler_version"}, {"revision"}, {"packages"}, {"catalogs"}};

// Text elements, also those of select variants and nested placeables.
const fluent::TextElement* first_bidi_text(const fluent::Pattern& pattern);

// Calls the pattern overload and is called by it, so nesting is followed at whatever depth it
// occurs. A select's selector is not searched, and string literals are left to check_pattern_bidi,
// which looks at their decoded text.
const fluent::TextElement* first_bidi_text(const fluent::Expression& expression) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    for (const fluent::Variant& variant : select->variants) {
      if (const auto* found = first_bidi_text(variant.value)) return found;
    }
    return nullptr;
  }
  const auto& inline_expression = std::get<fluent::InlineExpression>(expression.value);
  if (const auto* nested = std::get_if<fluent::Placeable>(&inline_expression.value)) {
    return first_bidi_text(*nested->expression);
  }
  return nullptr;
}

// Depth first in element order, so the hit reported is the earliest in the pattern. An empty
// pattern gives null.
const fluent::TextElement* first_bidi_text(const fluent::Pattern& pattern) {
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
      if (fluent::contains_bidi_control(text->value.text())) return text;
    } else if (const auto* found = first_bidi_text(*std::get<fluent::Placeable>(element).expression)) {
      return found;
    }
  }
  return nullptr;
}

std::string quoted_path_message(std::string_view before, std::string_view path, std::string_view after) {
  std::string message(before);
  json::append_quoted_form(message, path);
  message += after;
  return message;
}

// A message may lack a value and have only attributes, so its value is tested before use; a term's
// value is used directly. Attributes are reported under the label of their message or term, not
// under a name of their own.
template <class Node>
std::optional<I18nError> check_node_bidi(const Node& node, const LinkCatalog& catalog, std::string_view label) {
  if constexpr (std::is_same_v<Node, fluent::Message>) {
    if (node.value) {
      if (auto error = check_pattern_bidi(*node.value, catalog, label)) return error;
    }
  } else {
    if (auto error = check_pattern_bidi(node.value, catalog, label)) return error;
  }
  for (const fluent::Attribute& attribute : node.attributes) {
    if (auto error = check_pattern_bidi(attribute.value, catalog, label)) return error;
  }
  return std::nullopt;
}

// Checks facts that a unit states twice: the digest in the record and in the parse, and each id as
// map key and inside its node. A matching revision does not settle this, since it can be computed
// over contents that disagree with each other. The text scan comes last, once the ids used as its
// labels are known to agree.
std::optional<I18nError> verify_link_catalog(const LinkCatalog& catalog) {
  const ParsedCatalog& parsed = *catalog.parsed;
  if (catalog.source_digest != parsed.digest) {
    return I18nError::make(I18nErrorCode::LinkUnitSourceDigest,
                           quoted_path_message("link catalog ", catalog.path, " has inconsistent source digests"));
  }
  for (const auto& [id, message] : parsed.messages) {
    if (id != message.id.name.text()) {
      return I18nError::make(I18nErrorCode::LinkUnitMessageId,
                             quoted_path_message("link catalog ", catalog.path, " has inconsistent message metadata"));
    }
  }
  for (const auto& [id, term] : parsed.terms) {
    if (id != term.id.name.text()) {
      return I18nError::make(I18nErrorCode::LinkUnitTermId,
                             quoted_path_message("link catalog ", catalog.path, " has inconsistent term metadata"));
    }
  }
  for (const auto& [id, message] : parsed.messages) {
    if (auto error = check_node_bidi(message, catalog, id)) return error;
  }
  std::string label;
  for (const auto& [id, term] : parsed.terms) {
    // Terms are labelled as they are written in Fluent, so the key brand is reported as -brand,
    // distinct from a message named brand.
    label.assign(1, '-');
    label.append(id);
    if (auto error = check_node_bidi(term, catalog, label)) return error;
  }
  return std::nullopt;
}

I18nResult<LinkUnit> verified_link_unit(std::string_view text) {
  LinkUnit unit;
  json::ReadError read_error;
  if (!read_link_unit(text, unit, read_error)) {
    return I18nError::make(I18nErrorCode::LinkUnitJson, "invalid compiled link unit: " + read_error.text());
  }
  // The schema version is not part of the revision input, so it needs this check of its own.
  if (unit.schema_version != kLinkUnitSchemaVersion) {
    return I18nError::make(I18nErrorCode::LinkUnitSchema, "expected link-unit schema " +
                                                              std::to_string(kLinkUnitSchemaVersion) + ", got " +
                                                              std::to_string(unit.schema_version));
  }
  // Must come before the revision check. That hash is built with this build's compiler version, so
  // a unit from another version would otherwise be reported as a revision mismatch.
  if (unit.compiler_version != kCompilerVersion) {
    std::string message = "link unit uses compiler ";
    json::append_quoted_form(message, unit.compiler_version);
    message += ", expected ";
    json::append_quoted_form(message, kCompilerVersion);
    return I18nError::make(I18nErrorCode::LinkUnitCompiler, std::move(message));
  }
  // Hashes the parsed contents written out again, not the text that was read, so whatever reading
  // and writing would not reproduce shows up as a mismatch. The nesting limit applies here too and
  // can fail first.
  I18nResult<std::string> revision = link_unit_revision(unit.packages, unit.catalogs);
  if (!revision) return std::move(revision.error());
  if (revision.value() != unit.revision) {
    return I18nError::make(I18nErrorCode::LinkUnitRevision, "link-unit semantic revision does not match its contents");
  }
  for (const LinkCatalog& catalog : unit.catalogs) {
    if (auto error = verify_link_catalog(catalog)) return std::move(*error);
  }
  return unit;
}

}  // namespace

bool read_link_catalogs(json::Reader& reader, std::vector<LinkCatalog>& out) {
  return json::read_list(reader, out, [&](LinkCatalog& catalog) { return read_link_catalog(reader, catalog); });
}

// The end-of-document check runs only if the record was read, so an earlier error is the one
// reported. On failure, out may be partly filled and must not be used; on success, error is left
// untouched.
bool read_link_unit(std::string_view text, LinkUnit& out, json::ReadError& error) {
  Reader r(text);
  const bool ok = json::read_record(r, "LinkUnit", kLinkUnitFields,
                                    [&](std::size_t f) {
                                      switch (f) {
                                        case 0: return r.read_u32(out.schema_version);
                                        case 1: return r.read_string(out.compiler_version);
                                        case 2: return r.read_string(out.revision);
                                        case 3: return read_package_spec(r, out.packages);
                                        default: return read_link_catalogs(r, out.catalogs);
                                      }
                                    }) &&
                  r.finish_document();
  if (!ok) error = r.take_error();
  return ok;
}

// Looks in three passes, and the first hit wins: raw text elements, then decoded string literals,
// then literals the second pass could not locate. Offsets refer to the layout, so errors carry the
// right line and column without the source.
std::optional<I18nError> check_pattern_bidi(const fluent::Pattern& pattern, const LinkCatalog& catalog,
                                            std::string_view label) {
  if (const fluent::TextElement* text = first_bidi_text(pattern)) {
    return I18nError::make(I18nErrorCode::BidiControlCatalog,
                           "compiled Fluent text contains a prohibited bidi-control character")
        .with_location(catalog.path, catalog.diagnostic_layout, text->value.start(), text->value.end())
        .with_message_id(label);
  }
  if (auto error = check_decoded_bidi(pattern, catalog.path, catalog.diagnostic_layout, label)) return error;
  // check_decoded_bidi passes over a literal it cannot widen to its quotes
  // (one at offset 0 of a hostile unit): refuse it at its own range.
  const fluent::StringLiteral* unlocated = nullptr;
  // The callback asks to go on only while nothing has been found, so the literal kept is the first
  // one.
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    const auto* literal = std::get_if<fluent::StringLiteral>(&expression.value);
    if (literal && literal_has_bidi_control(literal->value.text())) unlocated = literal;
    return unlocated == nullptr;
  });
  if (unlocated == nullptr) return std::nullopt;
  return I18nError::make(I18nErrorCode::BidiControlCatalog,
                         "decoded Fluent string contains a prohibited bidi-control character")
      .with_location(catalog.path, catalog.diagnostic_layout, unlocated->value.start(), unlocated->value.end())
      .with_message_id(label);
}

// Takes the units out of the request, so a second call finds none and adds no package twice. If a
// later unit fails, the packages of earlier ones are already in the request while their catalogs
// are dropped, so the request should not be compiled after an error.
I18nResult<std::vector<CheckedCatalog>> load_link_units(CompileRequest& request) {
  std::vector<LinkUnitInput> inputs = std::move(request.link_units);
  request.link_units.clear();
  std::vector<CheckedCatalog> out;
  for (LinkUnitInput& input : inputs) {
    I18nResult<LinkUnit> unit = verified_link_unit(input.artifact_json);
    if (!unit) return std::move(unit.error());
    for (PackageSpec& package : unit.value().packages) request.packages.push_back(std::move(package));
    for (LinkCatalog& linked : unit.value().catalogs) {
      // This reference holds for the current round only, since the next emplace_back may move the
      // elements.
      CheckedCatalog& catalog = out.emplace_back();
      catalog.path = std::move(linked.path);
      catalog.package = std::move(linked.package);
      // Layer and precedence come from the request, not from the artifact, so one artifact can be
      // linked at different layers.
      catalog.layer = input.layer;
      catalog.precedence = input.precedence;
      catalog.locale = std::move(linked.locale);
      catalog.source = std::move(linked.diagnostic_layout);
      catalog.missing_param_type = linked.missing_param_type;
      // Runs after the source and path are set, and has to come before the next line, which moves
      // the pointer that is dereferenced here.
      fill_definition_ranges(*linked.parsed, catalog);
      catalog.parsed = std::move(linked.parsed);
    }
  }
  return out;
}

}  // namespace velto::i18n
