// The compile result's document and its revision from one writing: the
// revision's input repeats the document's large members byte for byte, so
// it is hashed from the document's own bytes instead of being written a
// second time.
#pragma once

#include <string>

#include "i18n/artifact/compile_result.h"

namespace velto::i18n {

// Sets `result.revision` (what artifact_revision gives) and returns the
// document (what write_compile_result then gives).
std::string write_revised_compile_result(CompileResult& result);

}  // namespace velto::i18n
