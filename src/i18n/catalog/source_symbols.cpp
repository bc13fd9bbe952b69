/*
 * Collects message and term references from a pattern through the shared walk, orders symbols by
 * position and writes them as JSON. Callers append from many patterns into one vector, then sort
 * it once before writing.
 */
#include "i18n/catalog/source_symbols.h"

#include <algorithm>

#include "i18n/catalog/pattern_walk.h"

namespace velto::i18n {

void collect_pattern_references(const fluent::Pattern& pattern, std::vector<SourceSymbol>& out) {
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      // With an attribute the range is stretched to the attribute's end, so for `login.title` it
      // runs from the `l` of `login` to the end of `title`, 11 bytes.
      SourceSymbol symbol{"message", std::string(message->id.name.text()), message->id.name.start(),
                          message->id.name.end()};
      if (message->attribute) {
        symbol.token += '.';
        symbol.token += message->attribute->name.text();
        symbol.end = message->attribute->name.end();
      }
      out.push_back(std::move(symbol));
    } else if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
      // The token carries the hyphen while the range is the name's own. An attribute on the term
      // reference is not recorded.
      std::string token = "-";
      token += term->id.name.text();
      out.push_back(SourceSymbol{"term", std::move(token), term->id.name.start(), term->id.name.end()});
    }
    // Going on after a match lets the walk reach references nested in a term's call arguments.
    return true;
  });
}

void sort_source_symbols(std::vector<SourceSymbol>& symbols) {
  std::stable_sort(symbols.begin(), symbols.end(), [](const SourceSymbol& a, const SourceSymbol& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return a.token < b.token;
  });
}

void write_source_symbols(json::Writer& writer, std::string_view key, const std::vector<SourceSymbol>& symbols) {
  writer.key(key);
  writer.begin_array();
  for (const SourceSymbol& symbol : symbols) {
    writer.begin_object();
    writer.key("kind");
    writer.string(symbol.kind);
    writer.key("token");
    writer.string(symbol.token);
    writer.key("start");
    writer.u64(symbol.start);
    writer.key("end");
    writer.u64(symbol.end);
    writer.end_object();
  }
  writer.end_array();
}

}  // namespace velto::i18n
