// The [text, start, end] JSON form of a SourceSpanText leaf.
#pragma once

#include <string>

#include "fluent/source_span.h"
#include "json/reader.h"
#include "json/writer.h"

namespace velto::i18n {

void write_source_span(json::Writer& writer, const fluent::SourceSpanText& span);

// Reads a detached leaf: its own buffer, source_offset equal to start.
// Shape errors are the reader's; a range that disagrees with the text's
// UTF-8 length fails with "invalid compiled Fluent source range".
bool read_source_span(json::Reader& reader, fluent::SourceSpanText& out);

}  // namespace velto::i18n
