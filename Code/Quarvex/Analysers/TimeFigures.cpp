#include "Quarvex/Analysers/TimeFigures.hpp"

#include "Quarvex/Analysers/DurationText.hpp"
#include "Quarvex/Analysers/IssueTimes.hpp"
#include "Quarvex/Utils/StatisticNumbers.hpp"

namespace quarvex::time_figures {

ProjectTimeStatistic get_time_statistics(const std::string& project_name, const EventLogIssues& issues) {
  const auto assignment = assignment_time_analysis(issues);
  const auto closing = closing_time_analysis(issues);
  return ProjectTimeStatistic(project_name, closing.median_time(), closing.mean_time(), assignment.median_time(),
                              assignment.mean_time());
}

TimeAnalysisResults closing_time_analysis(const EventLogIssues& issues) {
  std::vector<double> durations;
  for (const auto& issue : issues) {
    if (const auto seconds = issue_times::seconds_to_close(issue)) durations.push_back(*seconds);
  }
  return create_time_info_object(durations);
}

TimeAnalysisResults assignment_time_analysis(const EventLogIssues& issues) {
  std::vector<double> durations;
  for (const auto& issue : issues) {
    if (const auto seconds = issue_times::seconds_to_first_assignment(issue)) durations.push_back(*seconds);
  }
  return create_time_info_object(durations);
}

TimeAnalysisResults create_time_info_object(const std::vector<double>& durations) {
  if (durations.empty()) return TimeAnalysisResults();
  return TimeAnalysisResults(duration_text(median_of(durations)), duration_text(mean_of(durations)));
}

}  // namespace quarvex::time_figures
