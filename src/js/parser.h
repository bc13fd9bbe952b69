#pragma once
// Parses JavaScript with the module goal (strict code, import/export and
// top-level await) into a syntax tree, checking the grammar's early errors
// that need no scope information. Scope analysis (scope.h) does the rest.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "js/ast.h"
#include "text/bump_arena.h"

namespace velto::js {

struct SyntaxError {
  std::string message;
  std::uint32_t position = 0;
};

// Nesting of statements and expressions past this depth is refused.
constexpr int kMaxNestingDepth = 1000;
// So is a tree taller than this (long left-leaning chains such as
// a + b + ... or a.b().c()...), so that walks over it stay shallow.
constexpr int kMaxTreeHeight = 2500;

struct Tree {
  std::string_view source;
  // Large first blocks: scripts are long, and few blocks keep parsing fast.
  BumpArena arena{std::size_t{64} << 10, std::size_t{2} << 20};
  Node* program = nullptr;  // null when parsing failed
  bool failed = false;
  SyntaxError error;
};

std::unique_ptr<Tree> parse_module(std::string_view source);

}  // namespace velto::js
