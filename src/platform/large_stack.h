// Work that recurses once per level of a deep tree runs on a thread of its
// own with a large stack, so that whatever the caller's stack (Python threads
// may have small ones; sanitizers grow frames) every accepted tree is walked.
#pragma once

#include <cstddef>
#include <functional>

namespace velto::platform {

// Runs `fn` to completion on a thread with a stack of `bytes` (reserved, not
// committed) and rethrows what it throws. If no thread can be made, runs it
// here.
void run_on_large_stack(const std::function<void()>& fn, std::size_t bytes = std::size_t{512} << 20);

}  // namespace velto::platform
