// The JSON form of a checked parse (digest, messages, terms) as a link unit
// carries it: the Fluent tree with [text, start, end] leaves. The reader
// accepts the object, array and tagged forms and checks every leaf against
// the grammar the parser would have held it to, because a linked tree is
// lowered into compiled Fluent text without being parsed again.
#pragma once

#include <string_view>

#include "i18n/catalog/catalog_check.h"
#include "json/reader.h"
#include "json/writer.h"

namespace velto::i18n {

// Counts the JSON nesting of what it writes, so that a writer can refuse a
// document deeper than a reader would load back.
class NestingWriter {
 public:
  // `base` levels are already open around the first value written.
  NestingWriter(json::Writer& out, int base) : out_(out), depth_(base), deepest_(base) {}

  json::Writer& out() { return out_; }
  void begin_object() {
    out_.begin_object();
    enter();
  }
  void end_object() {
    out_.end_object();
    --depth_;
  }
  void begin_array() {
    out_.begin_array();
    enter();
  }
  void end_array() {
    out_.end_array();
    --depth_;
  }
  // The deepest level opened so far (the outermost container is level 1).
  int deepest() const { return deepest_; }

 private:
  void enter() {
    if (++depth_ > deepest_) deepest_ = depth_;
  }
  json::Writer& out_;
  int depth_;
  int deepest_;
};

void write_parsed_catalog(NestingWriter& out, const ParsedCatalog& catalog);
void write_parsed_catalog(json::Writer& out, const ParsedCatalog& catalog);
// One member value of `messages` / `terms`.
void write_message(NestingWriter& out, const fluent::Message& message);
void write_term(NestingWriter& out, const fluent::Term& term);

// The `parsed` value, object or array form. Leaves are checked: ranges
// against their text ("invalid compiled Fluent source range"), identifiers,
// callee names, text (no braces, a line feed only at its end, no attribute,
// variant or default marker opening a continued line), string literals
// (escapes the parser accepts), number literals, comment lines.
bool read_parsed_catalog(json::Reader& reader, ParsedCatalog& out);
// The nodes read go into `nodes`, which the caller keeps with the maps.
bool read_message_map(json::Reader& reader, fluent::NodeArena& nodes, SortedMap<fluent::Message>& out);
bool read_term_map(json::Reader& reader, fluent::NodeArena& nodes, SortedMap<fluent::Term>& out);

// Every leaf of the parse lies inside `text` (the catalog's diagnostic
// layout) and starts and ends on its character boundaries; else the first
// leaf that does not.
const fluent::SourceSpanText* first_span_outside(const ParsedCatalog& catalog, std::string_view text);

}  // namespace velto::i18n
