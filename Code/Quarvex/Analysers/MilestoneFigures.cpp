#include "Quarvex/Analysers/MilestoneFigures.hpp"

#include <vector>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/StatisticNumbers.hpp"

namespace quarvex::milestone_figures {

MilestoneAnalysisModel get_milestone_statistics(const Json& milestones) {
  if (milestones.empty()) return MilestoneAnalysisModel();
  std::int64_t active = 0, closed = 0, with_start = 0, without_start = 0, with_end = 0, without_end = 0;
  std::vector<std::int64_t> assigned_issues;
  for (const auto& milestone : milestones) {
    (stored_text(milestone.at(log_keys::milestone::state)) == "active" ? active : closed) += 1;
    (milestone.at(log_keys::milestone::start_date).is_null() ? without_start : with_start) += 1;
    (milestone.at(log_keys::milestone::due_date).is_null() ? without_end : with_end) += 1;
    assigned_issues.push_back(milestone.at(log_keys::milestone::assigend_issues).get<std::int64_t>());
  }
  return MilestoneAnalysisModel(static_cast<std::int64_t>(milestones.size()), active, closed, with_start, with_end,
                                without_start, without_end, mean_of_counts(assigned_issues),
                                median_of_counts(assigned_issues));
}

std::int64_t milestone_assignment_analysis(const EventLogIssues& issues) {
  std::int64_t count = 0;
  for (const auto& issue : issues) count += issue.field(EventLogIssues::Field::milestone_assigned).get<bool>();
  return count;
}

}  // namespace quarvex::milestone_figures
