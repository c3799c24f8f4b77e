#pragma once
// Gives memory back to the system while a large input is still being read.
#include <cstddef>

namespace quarvex {

// Memory for a large input read in one go, taken straight from the system, zeroed, in huge pages
// where the system grants them: filling 100 MB then takes a few dozen page faults instead of one
// per 4 KiB, and no pass that zeroes it first.
class PageBuffer {
 public:
  explicit PageBuffer(std::size_t size);  // std::bad_alloc when the system refuses
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Hands the whole pages inside [begin, end) of this process's own heap memory back to the system;
// reading them afterwards gives zeros. For an input read front to back, what lies behind the
// reader then stops counting against the process.
void release_memory_pages(const char* begin, const char* end);

// Gives the heap's free pages back to the system, as after a large value has been freed: the
// allocator keeps them otherwise while any later allocation sits above them.
void release_free_heap_memory();

}  // namespace quarvex
