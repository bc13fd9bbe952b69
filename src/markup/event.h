#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velto::markup {

enum class EventKind : std::uint8_t {
  Start,                  // <name attrs>
  End,                    // </name>
  Empty,                  // <name attrs/>
  Text,                   // character data, written back byte for byte
  CData,                  // <![CDATA[...]]>
  Comment,                // <!--...-->
  Declaration,            // <?xml ...?>
  ProcessingInstruction,  // <?target ...?>
  DocType,                // <!DOCTYPE ...>
  Reference,              // &...;
  Eof,
  Error,  // the reader stopped; Reader::error() tells why
};

// One event of the reader. `text` borrows the input: for Start and Empty the
// raw text between `<` and `>` (Empty without its final `/`), for End the
// name, for DocType the content after the keyword, for the others the text
// between their delimiters.
struct Event {
  EventKind kind = EventKind::Eof;
  std::string_view text;
  std::size_t name_len = 0;  // Start and Empty: the name at the front of text
  std::size_t offset = 0;    // where the construct begins in the input

  std::string_view name() const { return text.substr(0, name_len); }
};

}  // namespace velto::markup
