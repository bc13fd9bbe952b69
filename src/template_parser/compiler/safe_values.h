// Host values built from template text. The renderer writes `Text` inside a
// triple-quoted literal (it escapes backslashes, double quotes and carriage
// returns, but not NUL) and `Quoted` between double quotes with no escaping
// at all. Template text that either form cannot hold safely is emitted as
// a ready, fully escaped Python literal instead, so no text of the template
// can end its literal early or make the module fail to compile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "template_parser/lang/host_value.h"

namespace velto::template_parser::compiler {

// "..." with backslash, double quote, line feed, carriage return and NUL
// escaped.
std::string python_string_literal(std::string_view text);

// `Text`, or the escaped literal when the text holds a NUL.
lang::HostValue safe_text(std::string text);
// `Quoted`, or the escaped literal when the text holds a character that a
// plain double-quoted literal cannot carry.
lang::HostValue safe_quoted(std::string text);
// Makes the merged `Text` items of a finished element list safe.
[[gnu::noinline]] void make_texts_safe(std::vector<lang::HostValue>& items);

// A `Tuple` of names as `Quoted` values.
lang::HostValue quoted_names(std::vector<std::string> names);

}  // namespace velto::template_parser::compiler
