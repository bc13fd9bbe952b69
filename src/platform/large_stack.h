// Work that recurses once per level of a deep tree needs a stack of a size
// known up front (measured for the deepest accepted input). It runs on the
// calling thread where that thread's stack has the room, and otherwise on
// one worker thread whose stack has it; whatever the work calls from there
// finds the room in place, so one call starts at most one such thread.
#pragma once

#include <cstddef>
#include <functional>

namespace velto::platform {

// Whether the calling thread's stack has `bytes` left below the caller's
// frame, and can use them without a fault: the main thread's stack, which
// the kernel grows on use, is grown to that depth here first (where an
// address-space limit leaves no room for that, the answer is false).
bool stack_has_room(std::size_t bytes) noexcept;

// Runs `fn` to completion with `bytes` of stack: here when there is the
// room, else on a worker thread with a stack of that size, rethrowing what
// it throws. Throws std::bad_alloc when neither is to be had: running it
// without the room could overflow the stack.
void run_with_stack(std::size_t bytes, const std::function<void()>& fn);

}  // namespace velto::platform
