#include "Quarvex/Utils/gitTimeBox.hpp"

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

std::string bound_text(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

std::optional<TimeBox> time_box_of(const Json& times) {
  if (times.is_null() || ((times.is_array() || times.is_object()) && times.empty())) return std::nullopt;
  if (!times.is_object()) throw CommandError("a time box must be an object with fromVal and toVal: " + times.dump());
  return TimeBox{bound_text(times.at("fromVal")), bound_text(times.at("toVal"))};
}

std::vector<std::string> since_until_arguments(const TimeBox& box) {
  return {"--since=" + box.from_val, "--until=" + box.to_val};
}

}  // namespace quarvex
