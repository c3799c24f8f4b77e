#include "Quarvex/Analysers/IssueTimes.hpp"

#include <string>

#include "Quarvex/Models/GitLabModels/GlGeneralIssueInfo.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex::issue_times {
namespace {

std::string text_at(const Json& object, const char* key) { return object.at(key).get<std::string>(); }

}  // namespace

bool has_assignee(const Json& general_info) {
  const Json& assignee = general_info.at("_assigne");
  return !(assignee.is_string() && assignee.get<std::string>() == NO_ASSIGNE);
}

std::optional<double> seconds_to_close(const Json& issue) {
  const Json& info = issue.at("_general_info");
  const Json& closing = info.at("_closing_time");
  if (closing.is_null()) return std::nullopt;
  return TimeStringParser::calculate_time_diff(text_at(info, "_creation_time"), closing.get<std::string>());
}

std::optional<double> seconds_to_first_assignment(const Json& issue) {
  const Json& info = issue.at("_general_info");
  const std::string created = text_at(info, "_creation_time");
  for (const auto& note : issue.at("_issue_notes")) {
    const std::string activity = text_at(note, "_activity");
    if (activity == "unassigned") return 0.0;
    if (activity == "assigned to") return TimeStringParser::calculate_time_diff(created, text_at(note, "_timestamp"));
  }
  if (has_assignee(info)) return 0.0;
  return std::nullopt;
}

}  // namespace quarvex::issue_times
