// The stack that a parse, compile or format of a template needs, from what
// the input holds: the depth of its elements and of its expressions. A
// shallow template then runs in place even on a thread with a small stack;
// only a deep one needs a thread with more (platform/large_stack.h).
// Measured with the deepest accepted inputs and with shallow ones, in the
// release build and under the sanitizers, whose frames are larger
// (tests/template_formatter/deep_stack_test.cpp), with a margin.
#pragma once

#include <cstddef>
#include <string_view>

namespace velto::template_parser {

// Upper bounds, read from a template's text in one pass, on the nesting its
// parse and walks meet. Each counts the bytes that can open one level, so
// no text nests deeper than it says, whatever its strings hold.
struct TextNesting {
  std::size_t elements = 0;  // element levels, templates in attribute values included
  std::size_t brackets = 0;  // bracket levels in an expression (f-string fields included)
  std::size_t levels = 0;    // other expression levels: operators, unary, keywords
};

TextNesting text_nesting(std::string_view text) noexcept;

// A parse of a text with that nesting.
std::size_t parse_stack(const TextNesting& nesting) noexcept;
// A compile of a tree whose walk goes `depth` levels deep (bodies, and
// control-flow wrappers).
std::size_t compile_stack(std::size_t depth) noexcept;
// A format of a text with that nesting, whose tree is `depth` levels deep:
// its walks, and the parses and expression formatting they make.
std::size_t format_stack(std::size_t depth, const TextNesting& nesting) noexcept;
// One walk of such a format, from where it begins: what a whole format
// takes, less the format call's frames above its walks.
std::size_t format_walk_stack(std::size_t depth, const TextNesting& nesting) noexcept;

}  // namespace velto::template_parser
