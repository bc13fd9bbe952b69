/*
 * Builds the text for a rejected input from the error's kind. Most kinds have a fixed sentence;
 * the two end-tag kinds insert names, which Reader stores in the error before it fails. The offset
 * is not part of the text, so a caller that wants a position must add it.
 */
#include "markup/read_error.h"

namespace velto::markup {

std::string ReadError::message() const {
  switch (kind) {
    case ReadErrorKind::UnknownSymbol: return "syntax error: unknown or missed symbol in markup";
    case ReadErrorKind::ProcessingInstructionNotClosed:
      return "syntax error: processing instruction or xml declaration not closed: `?>` not found "
             "before end of input";
    case ReadErrorKind::CommentNotClosed:
      return "syntax error: comment not closed: `-->` not found before end of input";
    case ReadErrorKind::DocTypeNotClosed: return "syntax error: DOCTYPE not closed: `>` not found before end of input";
    case ReadErrorKind::CDataNotClosed: return "syntax error: CDATA not closed: `]]>` not found before end of input";
    case ReadErrorKind::TagNotClosed: return "syntax error: tag not closed: `>` not found before end of input";
    case ReadErrorKind::DocTypeWithoutName:
      return "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a "
             "document type";
    case ReadErrorKind::UnmatchedEndTag:
      return "ill-formed document: close tag `</" + found + ">` does not match any open tag";
    case ReadErrorKind::MismatchedEndTag:
      // With expected "b" and found "i" this reads: expected `</b>`, but `</i>` was found.
      return "ill-formed document: expected `</" + expected + ">`, but `</" + found + ">` was found";
  }
  // Reached only by a value outside the enumerators.
  return "syntax error: unknown or missed symbol in markup";
}

}  // namespace velto::markup
