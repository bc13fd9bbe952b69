/*
 * Writes a source span as a three-element JSON array and reads it back, checking that the range
 * fits the text. The output span is assigned only after every check has passed, so a failed read
 * leaves it untouched.
 */
#include "i18n/catalog/source_span_json.h"

namespace velto::i18n {

namespace {
constexpr std::string_view kExpected = "a tuple of size 3";
}

void write_source_span(json::Writer& writer, const fluent::SourceSpanText& span) {
  writer.begin_array();
  writer.string(span.text());
  writer.u64(span.start());
  writer.u64(span.end());
  writer.end_array();
}

bool read_source_span(json::Reader& reader, fluent::SourceSpanText& out) {
  if (reader.peek() != '[') return reader.fail_invalid_type(kExpected);
  if (!reader.enter_array()) return false;
  std::string text;
  std::uint64_t bounds[2] = {0, 0};
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    const json::Reader::Step step = reader.next_element(first);
    if (step == json::Reader::Step::Failed) return false;
    if (step == json::Reader::Step::End) {
      // An array that ends early reports how many elements it had: ["hi",10] stops at i = 2 with
      // "invalid length 2".
      return reader.fail_after_close(']',
                                     "invalid length " + std::to_string(i) + ", expected " + std::string(kExpected));
    }
    const bool ok = i == 0 ? reader.read_string(text) : reader.read_u64(bounds[i - 1]);
    if (!ok) return false;
  }
  if (!reader.leave_array()) return false;
  const auto [start, end] = bounds;
  // The order test comes first because the subtraction is unsigned and would wrap. ["hi",10,12]
  // passes; ["hi",10,13] fails, as 3 is not 2.
  if (end < start || end - start != text.size()) return reader.fail("invalid compiled Fluent source range");
  out = fluent::SourceSpanText::detached(text, start, end);
  return true;
}

}  // namespace velto::i18n
