// A Python provider that remembers its answers by the text asked about. The
// texts a formatter parses one after another differ in a few places, so
// their parses ask mostly the same questions; an answer depends on nothing
// but its text, with positions relative to it.
#pragma once

#include "template_parser/lang/lang.h"

namespace velto::template_parser::lang {

// Answers as the Python provider does. The common forms, read without the
// sandbox parser, are cheaper to read again than to look up; the others are
// remembered, and a remembered answer's tokens share their storage with
// every copy of it. Not for two threads at once.
ProviderHandle remembering_python_provider();

}  // namespace velto::template_parser::lang
