#pragma once
#include <cstdint>

namespace quarvex {

// The running sum with which changes are added up per day.
class ChangesCounter {
 public:
  void inc(std::int64_t val) { count_ += val; }
  std::int64_t get_count() const { return count_; }
  void reset() { count_ = 0; }

 private:
  std::int64_t count_ = 0;
};

}  // namespace quarvex
