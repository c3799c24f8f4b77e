#pragma once
// A lock that one running program holds on a file for as long as it lives (flock(2)); the system
// drops it when the program ends, however it ends.
#include <filesystem>
#include <optional>

namespace quarvex {

class InstanceLock {
 public:
  // The lock on `file` (created, readable by the user alone), or nullopt when another program
  // holds it. Throws QuarvexError when the file cannot be opened.
  static std::optional<InstanceLock> try_take(const std::filesystem::path& file);
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace quarvex
