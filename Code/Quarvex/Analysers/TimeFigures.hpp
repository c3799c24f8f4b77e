#pragma once
// The time figures of a project's issues: how long issues took to close and to be first assigned.
#include <string>
#include <vector>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/Models/AnalysisModels/ProjectTimeStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/TimeAnalysisResults.hpp"

namespace quarvex::time_figures {

ProjectTimeStatistic get_time_statistics(const std::string& project_name, const EventLogIssues& issues);
// Over the closed issues only.
TimeAnalysisResults closing_time_analysis(const EventLogIssues& issues);
// Over the issues that were ever assigned.
TimeAnalysisResults assignment_time_analysis(const EventLogIssues& issues);
// Median and mean as duration texts; "0 second(s)" for both when there is nothing to measure.
TimeAnalysisResults create_time_info_object(const std::vector<double>& durations);

}  // namespace quarvex::time_figures
