// Whether outline_ftl_source and parse_ftl_entry agree with the whole-text
// parse of a text: the same errors, the same messages and terms in order,
// and each entry parsed alone from its outline the same tree, ranges and
// all, but for the comment that the whole parse attaches to it.
#pragma once

#include <string>
#include <vector>

#include "fluent/parser.h"
#include "tree_dump.h"

namespace velto::fluent::testing {

// Empty when they agree; else what differs first.
inline std::string outline_mismatch(const std::string& text) {
  const SourceSpanText source = new_shared_source(text);
  const ParseResult whole = parse_ftl_source(source);
  const OutlineResult outline = outline_ftl_source(source);
  if (describe_errors(outline.errors) != describe_errors(whole.errors)) {
    return cat("errors differ: ", describe_errors(outline.errors), " | ", describe_errors(whole.errors));
  }
  std::vector<Entry> expected;
  for (const Entry& entry : whole.resource.body) {
    if (const auto* message = std::get_if<Message>(&entry)) {
      Message copy = *message;
      copy.comment.reset();
      expected.emplace_back(std::move(copy));
    } else if (const auto* term = std::get_if<Term>(&entry)) {
      Term copy = *term;
      copy.comment.reset();
      expected.emplace_back(std::move(copy));
    }
  }
  if (outline.entries.size() != expected.size()) {
    return cat(std::to_string(outline.entries.size()), " outlines for ", std::to_string(expected.size()), " entries");
  }
  NodeArena nodes;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const EntryOutline& item = outline.entries[i];
    const auto* message = std::get_if<Message>(&expected[i]);
    const SourceSpanText& id = message ? message->id.name : std::get<Term>(expected[i]).id.name;
    const bool has_value = message ? message->value.has_value() : true;
    if (item.term == (message != nullptr) || item.has_value != has_value ||
        item.start + (item.term ? 1 : 0) != id.start() || item.id_size != id.size()) {
      return cat("outline ", std::to_string(i), " does not describe ", dump(expected[i]));
    }
    const std::optional<Entry> alone = parse_ftl_entry(source, item, nodes);
    if (!alone) return cat("entry ", std::to_string(i), " does not parse alone: ", dump(expected[i]));
    const SourceSpanText& alone_id = item.term ? std::get<Term>(*alone).id.name : std::get<Message>(*alone).id.name;
    if (alone_id.buffer().data() != source.buffer().data()) return "a leaf does not share the text's buffer";
    if (dump(*alone) != dump(expected[i])) return cat("alone ", dump(*alone), " | whole ", dump(expected[i]));
  }
  return "";
}

}  // namespace velto::fluent::testing
