#pragma once
// The feature figures: which GitLab features a project's issues use (descriptions, comments,
// task lists, time tracking, references) beside the project's merge requests, labels and commits.
#include <cstdint>
#include <string>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/Models/AnalysisModels/DescriptionInformation.hpp"
#include "Quarvex/Models/AnalysisModels/NotesInformation.hpp"
#include "Quarvex/Models/AnalysisModels/ProjectFeatureStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/TaskStatisitcs.hpp"

namespace quarvex::feature_figures {

// Counts each issue once, by its first note of time tracking or reference.
ProjectFeatureStatistic get_used_features_statistic(const std::string& project_name, const EventLogIssues& issues,
                                                    std::int64_t merge_requests, std::int64_t merge_requests_merged,
                                                    std::int64_t labels, const TaskStatistics& task_statistics,
                                                    std::int64_t commits, std::int64_t comments);
// Issues with a description, and the mean length in code points over all issues.
DescriptionInformation description_analysis(const EventLogIssues& issues);
NotesInformation comments_analysis(const EventLogIssues& issues);
// Over the issues with at least one task.
TaskStatistics get_tasks_statistics(const EventLogIssues& issues);

}  // namespace quarvex::feature_figures
