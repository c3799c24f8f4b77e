// Every time-text operation on any two texts: a result or a TimeFormatError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace tsp = quarvex::TimeStringParser;

template <typename F>
void tolerate_format_errors(F&& step) {
  try {
    step();
  } catch (const quarvex::TimeFormatError&) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  auto cut = input.find('\n');
  std::string a = input.substr(0, cut);
  std::string b = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  tolerate_format_errors([&] { (void)tsp::format_time_string(a); });
  tolerate_format_errors([&] { (void)tsp::format_time_string_date_only(a); });
  tolerate_format_errors([&] { (void)tsp::format_git_log_time_string_date_only(a); });
  tolerate_format_errors([&] { (void)tsp::calculate_time_diff(a, b); });
  tolerate_format_errors([&] { (void)tsp::is_in_time_range(a, b, a); });
  tolerate_format_errors([&] { (void)tsp::is_in_time_range_user_events(b, a, b); });
  tolerate_format_errors([&] { (void)tsp::is_more_current(a, b); });
  // A stored time read back must give itself again.
  tolerate_format_errors([&] {
    auto stored = tsp::format_time_string(a);
    if (stored && tsp::calculate_time_diff(*stored, *stored) != 0.0) __builtin_trap();
  });
  return 0;
}
