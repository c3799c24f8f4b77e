#include "Quarvex/Analysers/TimeFigures.hpp"

#include "Quarvex/Analysers/DurationText.hpp"
#include "Quarvex/Analysers/IssueTimes.hpp"
#include "Quarvex/Utils/StatisticNumbers.hpp"

namespace quarvex::time_figures {

ProjectTimeStatistic get_time_statistics(const std::string& project_name, const EventLogIssues& issues) {
  const auto assignment = assignment_time_analysis(issues);
  const auto closing = closing_time_analysis(issues);
  auto hours = [](std::optional<double> seconds) { return seconds ? Json(*seconds / 3600.0) : Json(); };
  return ProjectTimeStatistic(project_name, closing.median_time(), closing.mean_time(), assignment.median_time(),
                              assignment.mean_time())
      .with_hours(hours(closing.median_seconds()), hours(closing.mean_seconds()), hours(assignment.median_seconds()),
                  hours(assignment.mean_seconds()));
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
  const double median = median_of(durations), mean = mean_of(durations);
  return TimeAnalysisResults(duration_text(median), duration_text(mean), median, mean);
}

}  // namespace quarvex::time_figures
