#include "Quarvex/Analysers/IssueTimes.hpp"

#include <string>

#include "Quarvex/Models/GitLabModels/GlGeneralIssueInfo.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex::issue_times {
namespace {

using Field = EventLogIssues::Field;

}  // namespace

bool has_assignee(const EventLogIssues::Issue& issue) {
  const Json& assignee = issue.field(Field::assignee);
  return !(assignee.is_string() && assignee.get_ref<const std::string&>() == NO_ASSIGNE);
}

std::optional<double> seconds_to_close(const EventLogIssues::Issue& issue) {
  const Json& closing = issue.field(Field::closing_time);
  if (closing.is_null()) return std::nullopt;
  return TimeStringParser::calculate_time_diff(stored_text(issue.field(Field::creation_time)), stored_text(closing));
}

std::optional<double> seconds_to_first_assignment(const EventLogIssues::Issue& issue) {
  const std::string& created = stored_text(issue.field(Field::creation_time));
  for (const auto& note : issue.notes()) {
    const std::string& activity = stored_text(note.at(EventLogIssues::kNoteActivity));
    if (activity == "unassigned") return 0.0;
    if (activity == "assigned to")
      return TimeStringParser::calculate_time_diff(created, stored_text(note.at(EventLogIssues::kNoteTime)));
  }
  if (has_assignee(issue)) return 0.0;
  return std::nullopt;
}

}  // namespace quarvex::issue_times
