#pragma once
// The `times` argument of the repository analyses: an empty list for the whole history, or one
// time-range object whose bounds go to git and gitinspector exactly as the page sent them.
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

struct TimeBox {
  std::string from_val;
  std::string to_val;
};

// nullopt for the whole history (an empty list, an empty object or null).
std::optional<TimeBox> time_box_of(const Json& times);

// "--since=FROM", "--until=TO".
std::vector<std::string> since_until_arguments(const TimeBox& box);

}  // namespace quarvex
