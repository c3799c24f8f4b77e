#include "Quarvex/Platform/Clock.hpp"

#include <ctime>

namespace quarvex {

std::chrono::system_clock::time_point SystemClock::now() const { return std::chrono::system_clock::now(); }

std::string SystemClock::format_local(std::chrono::system_clock::time_point t, const char* pattern) const {
  std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[128];
  std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, n);
}

}  // namespace quarvex
