#pragma once
#include <chrono>
#include <string>

namespace quarvex {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // `t` written in the machine's local time with a strftime pattern.
  virtual std::string format_local(std::chrono::system_clock::time_point t, const char* pattern) const = 0;
};

class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override;
  std::string format_local(std::chrono::system_clock::time_point t, const char* pattern) const override;
};

}  // namespace quarvex
