#pragma once
// Gives memory back to the system while a large input is still being read.

namespace quarvex {

// Hands the whole pages inside [begin, end) of this process's own heap memory back to the system;
// reading them afterwards gives zeros. For an input read front to back, what lies behind the
// reader then stops counting against the process.
void release_memory_pages(const char* begin, const char* end);

// Gives the heap's free pages back to the system, as after a large value has been freed: the
// allocator keeps them otherwise while any later allocation sits above them.
void release_free_heap_memory();

}  // namespace quarvex
