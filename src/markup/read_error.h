#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velto::markup {

enum class ReadErrorKind : std::uint8_t {
  UnknownSymbol,
  ProcessingInstructionNotClosed,
  CommentNotClosed,
  DocTypeNotClosed,
  CDataNotClosed,
  TagNotClosed,
  DocTypeWithoutName,
  UnmatchedEndTag,   // end tag with no open element
  MismatchedEndTag,  // end-name check failed
};

struct ReadError {
  ReadErrorKind kind = ReadErrorKind::UnknownSymbol;
  std::size_t offset = 0;  // where the offending construct begins
  std::string expected;    // MismatchedEndTag: the open name
  std::string found;       // UnmatchedEndTag, MismatchedEndTag: the end tag's name

  // The text callers show, e.g. "syntax error: tag not closed: ...".
  std::string message() const;
};

}  // namespace velto::markup
