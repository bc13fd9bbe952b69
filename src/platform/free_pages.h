// Free heap memory handed back to the system in place: after a phase that
// freed much, the pages it left free stop counting against the process,
// and whatever comes next is not laid on top of them.
#pragma once

namespace velto::platform {

// Walks the allocator's free memory (a few milliseconds per hundred MB of
// heap); does nothing where the allocator offers no such call.
void release_free_heap_pages();

}  // namespace velto::platform
