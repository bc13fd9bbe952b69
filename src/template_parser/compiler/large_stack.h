// Deep templates compile on a thread of their own with a large stack, so
// that every tree the parser accepts compiles whatever stack the calling
// thread has (Python threads may have small ones; sanitizers grow frames).
#pragma once

#include <cstddef>
#include <functional>

namespace velto::template_parser::compiler {

// Nesting of node bodies from which the work moves to a large stack.
inline constexpr std::size_t kLargeStackDepth = 64;

// Runs `fn` to completion on a thread with a stack of `bytes` (reserved, not
// committed) and rethrows what it throws. If no thread can be made, runs it
// here.
void run_on_large_stack(const std::function<void()>& fn, std::size_t bytes = std::size_t{512} << 20);

}  // namespace velto::template_parser::compiler
