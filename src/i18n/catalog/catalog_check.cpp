/*
 * Turns one catalog's text into a ParsedCatalog, or into the first error met. The raw text is
 * scanned for bidi controls, then parsed, then its entries are gone through once in source order,
 * where Junk, controls hidden in string escapes and repeated ids are refused. Accepted messages
 * and terms are moved out of the parse into arrays that are sorted at the end, together with the
 * arena that holds their nodes. The public entry points share these steps and differ in how the
 * text reaches the shared buffer and in whether an attribute index and a digest are made.
 */
#include "i18n/catalog/catalog_check.h"

#include <unordered_map>
#include <vector>

#include "crypto/sha256.h"
#include "fluent/bidi.h"
#include "fluent/parser.h"
#include "i18n/catalog/expression_span.h"
#include "i18n/catalog/literal_bidi.h"
#include "i18n/catalog/pattern_walk.h"
#include "json/quoted_form.h"

namespace velto::i18n {

namespace {

// `at` must be the lead byte of a control that find_bidi_control reported; other characters would
// get a wrong length. U+061C starts with 0xD8, below 0xE0, which gives 2; U+202E starts with 0xE2,
// which gives 3.
std::size_t utf8_length_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  return lead < 0xE0 ? 2 : 3;  // the controls are U+061C (2 bytes) or U+20xx (3 bytes)
}

// The error points at the second definition and the first becomes the related note. Both ranges
// must index `source`, because the note's line and column are worked out from it here.
I18nError duplicate_error(I18nErrorCode code, std::string message, std::string_view path, std::string_view source,
                          const fluent::SourceSpanText& first, const fluent::SourceSpanText& second,
                          std::string_view id) {
  const LineColumn at = line_column_at(source, first.start());
  return I18nError::make(code, std::move(message))
      .with_location(path, source, second.start(), second.end())
      .with_message_id(id)
      .with_related(RelatedNote{"previous definition is here", std::string(path), first.start(), first.end(), at.line,
                                at.column});
}

// A message may consist of attributes alone, so its value is tested first; a term has a value by
// its type. The value is checked before the attributes, which decides the literal reported when
// several offend.
template <class Node>
std::optional<I18nError> check_node_literals(const Node& node, std::string_view path, std::string_view source,
                                             std::string_view id) {
  if constexpr (std::is_same_v<Node, fluent::Message>) {
    if (node.value) {
      if (auto error = check_decoded_bidi(*node.value, path, source, id)) return error;
    }
  } else {
    if (auto error = check_decoded_bidi(node.value, path, source, id)) return error;
  }
  for (const fluent::Attribute& attribute : node.attributes) {
    if (auto error = check_decoded_bidi(attribute.value, path, source, id)) return error;
  }
  return std::nullopt;
}

}  // namespace

std::optional<I18nError> check_decoded_bidi(const fluent::Pattern& pattern, std::string_view path,
                                            std::string_view source, std::string_view id) {
  // The first offending literal that can be located in `source`. Parsed
  // from that same text, every literal can; a tree rebuilt from a link unit
  // is located against its diagnostic layout, where one may not be.
  std::optional<ExpressionSpan> found;
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    const auto* literal = std::get_if<fluent::StringLiteral>(&expression.value);
    // Returning true goes on to the next expression; the false below ends the walk, so `found`
    // keeps the first match.
    if (!literal || !literal_has_bidi_control(literal->value.text())) return true;
    auto span = find_expression_span(expression, source);
    if (!span) return true;
    found = span.value();
    return false;
  });
  if (!found) return std::nullopt;
  return I18nError::make(I18nErrorCode::BidiControlCatalog,
                         "decoded Fluent string contains a prohibited bidi-control character")
      .with_location(path, source, found->start, found->end)
      .with_message_id(id);
}

std::optional<I18nError> check_decoded_bidi(const fluent::Pattern& pattern, const CatalogSpec& catalog,
                                            std::string_view id) {
  return check_decoded_bidi(pattern, catalog.path, catalog.source, id);
}

bool is_parse_of(const ParsedCatalog& parsed, std::string_view source) {
  // A parse that kept its text is settled by the text alone, even when it has no digest, as after
  // a check made for walking.
  if (!parsed.source.empty()) return parsed.source.text() == source;
  return parsed.digest == crypto::sha256_hex(source);
}

I18nResult<ParsedCatalog> check_catalog_source(const CatalogSpec& catalog) {
  return check_catalog_source(catalog.path, catalog.source);
}

// The ranges index the text that was parsed, so `catalog.source` has to be that same text. A range
// already recorded for an id is replaced, and ranges for ids that were not parsed stay. Terms are
// not recorded.
void fill_definition_ranges(const ParsedCatalog& parsed, CatalogSpec& catalog) {
  for (const auto& [id, message] : parsed.messages) {
    catalog.definition_ranges.insert_or_assign(id, ByteRange{message.id.name.start(), message.id.name.end()});
  }
}

namespace {

// Covers the whole text, comments included, and needs no parse. The range takes in the complete
// character: U+202E found at byte 10 is reported as 10..13.
std::optional<I18nError> check_bidi_controls(std::string_view path, std::string_view source) {
  if (const auto at = fluent::find_bidi_control(source)) {
    return I18nError::make(I18nErrorCode::BidiControlCatalog,
                           "authored catalog contains a prohibited bidi-control character")
        .with_location(path, source, *at, *at + utf8_length_at(source, *at));
  }
  return std::nullopt;
}

// What the caller reads of a check beyond the entries in order.
enum class Kept { everything, walk_only };

// The checks after the bidi scan.
I18nResult<ParsedCatalog> parse_checked(std::string_view path, const fluent::SourceSpanText& shared,
                                        Kept kept = Kept::everything) {
  fluent::ParseResult parsed = fluent::parse_ftl_source(
      shared, kept == Kept::everything ? fluent::AttributeIndex::built : fluent::AttributeIndex::skipped);
  // Every later range indexes the shared text.
  const std::string_view text = shared.text();
  // A syntax error anywhere in the file is reported ahead of Junk, literal and duplicate findings,
  // even those that stand earlier in the text.
  if (!parsed.errors.empty()) {
    const fluent::FtlSyntaxError& first = parsed.errors.front();
    return I18nError::make(I18nErrorCode::FtlSyntax, first.message())
        .with_location(path, text, first.range.start, first.range.end);
  }

  ParsedCatalog catalog;
  // The arena must move along with the entries: their nodes live in it, and `parsed` ends with
  // this function.
  catalog.nodes = std::move(parsed.resource.nodes);
  catalog.source = shared;
  // Collected in source order, where a repeated id is refused at its
  // second definition, then sorted once.
  std::vector<SortedMap<fluent::Message>::value_type> messages;
  std::vector<SortedMap<fluent::Term>::value_type> terms;
  // Maps from id to the index of its first definition in the arrays above. The keys are views into
  // the shared text, so they stay valid after an entry is moved away. With one map per kind, a
  // message `a` and a term `-a` do not clash.
  std::unordered_map<std::string_view, std::size_t> message_at, term_at;
  // Exact sizes: the arrays are kept as they are in the cache.
  std::size_t message_count = 0;
  std::size_t term_count = 0;
  for (const fluent::Entry& entry : parsed.resource.body) {
    message_count += std::holds_alternative<fluent::Message>(entry) ? 1 : 0;
    term_count += std::holds_alternative<fluent::Term>(entry) ? 1 : 0;
  }
  messages.reserve(message_count);
  terms.reserve(term_count);
  message_at.reserve(message_count);
  for (fluent::Entry& entry : parsed.resource.body) {
    // Reached for Junk that came without a syntax error. The error names the catalog's path but
    // carries no location.
    if (std::holds_alternative<fluent::Junk>(entry)) {
      std::string message = "catalog ";
      json::append_quoted_excerpt(message, path);
      message += " contains an unparsed Junk entry";
      return I18nError::make(I18nErrorCode::FtlJunk, std::move(message));
    }
    if (auto* message = std::get_if<fluent::Message>(&entry)) {
      const std::string_view id = message->id.name.text();
      // Runs before the duplicate test, so a second definition that also hides a control is
      // reported for the control.
      if (auto error = check_node_literals(*message, path, text, id)) return std::move(*error);
      // The index stored is the one this message is about to take. For ids a, b, a the map holds a
      // at 0 and b at 1; the third insertion fails and `previous` leads back to entry 0, the
      // definition the note needs.
      if (const auto [previous, added] = message_at.try_emplace(id, messages.size()); !added) {
        std::string text_of_error = "message ";
        json::append_quoted_excerpt(text_of_error, id);
        text_of_error += " is defined twice";
        return duplicate_error(I18nErrorCode::DuplicateMessage, std::move(text_of_error), path, text,
                               messages[previous->second].second.id.name, message->id.name, id);
      }
      // Moved only after both checks, which still read the message's patterns and identifier
      // range.
      messages.emplace_back(std::string(id), std::move(*message));
    } else if (auto* term = std::get_if<fluent::Term>(&entry)) {
      const std::string_view id = term->id.name.text();
      // Errors name a term with its hyphen, while the map and the stored key use the bare id.
      std::string label = "-";
      label += id;
      if (auto error = check_node_literals(*term, path, text, label)) return std::move(*error);
      if (const auto [previous, added] = term_at.try_emplace(id, terms.size()); !added) {
        std::string text_of_error = "term ";
        text_of_error += label;
        text_of_error += " is defined twice";
        return duplicate_error(I18nErrorCode::DuplicateTerm, std::move(text_of_error), path, text,
                               terms[previous->second].second.id.name, term->id.name, label);
      }
      terms.emplace_back(std::string(id), std::move(*term));
    }
  }
  // The loop has refused repeats, so the ids within each array are distinct here.
  catalog.messages.assign(std::move(messages));
  catalog.terms.assign(std::move(terms));
  // Taken last, so a catalog that fails a check is never hashed.
  if (kept == Kept::everything) catalog.digest = crypto::sha256_hex(text);
  return catalog;
}

}  // namespace

I18nResult<ParsedCatalog> check_catalog_source(std::string_view path, std::string_view source) {
  // Refused before the copy.
  if (auto error = check_bidi_controls(path, source)) return std::move(*error);
  return parse_checked(path, fluent::new_shared_source(source));
}

I18nResult<ParsedCatalog> check_catalog_source(std::string_view path, fluent::SourceSpanText source) {
  if (auto error = check_bidi_controls(path, source.text())) return std::move(*error);
  return parse_checked(path, source);
}

I18nResult<ParsedCatalog> check_catalog_source_to_walk(const CatalogSpec& catalog) {
  if (auto error = check_bidi_controls(catalog.path, catalog.source)) return std::move(*error);
  return parse_checked(catalog.path, fluent::new_shared_source(catalog.source), Kept::walk_only);
}

}  // namespace velto::i18n
