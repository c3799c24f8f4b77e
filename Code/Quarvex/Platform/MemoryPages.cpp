#include "Quarvex/Platform/MemoryPages.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quarvex {

void release_memory_pages(const char* begin, const char* end) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) / page * page;
  if (last <= first) return;
  // Only a hint: where it is refused the memory simply stays.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void release_free_heap_memory() { malloc_trim(0); }

}  // namespace quarvex
