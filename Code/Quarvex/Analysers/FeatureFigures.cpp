#include "Quarvex/Analysers/FeatureFigures.hpp"

#include "Quarvex/Utils/StatisticNumbers.hpp"

namespace quarvex::feature_figures {
namespace {

using IssueField = EventLogIssues::Field;

std::int64_t code_points(const std::string& text) {
  std::int64_t count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

}  // namespace

ProjectFeatureStatistic get_used_features_statistic(const std::string& project_name, const EventLogIssues& issues,
                                                    std::int64_t merge_requests, std::int64_t merge_requests_merged,
                                                    std::int64_t labels, const TaskStatistics& task_statistics,
                                                    std::int64_t commits, std::int64_t comments) {
  std::int64_t time_spent = 0, changed_estimate = 0, commit_referencing = 0, cross_referencing = 0;
  for (const auto& issue : issues) {
    for (const auto& note : issue.notes()) {
      const std::string& activity = stored_text(note.at(EventLogIssues::kNoteActivity));
      std::int64_t* counter = activity == "time spent"              ? &time_spent
                              : activity == "changed time estimate" ? &changed_estimate
                              : activity == "mentioned in commit"   ? &commit_referencing
                              : activity == "mentioned in issue"    ? &cross_referencing
                                                                    : nullptr;
      if (counter) {
        ++*counter;
        break;
      }
    }
  }
  return ProjectFeatureStatistic(project_name, task_statistics.total_tasks(), task_statistics.completed_tasks(),
                                 time_spent, changed_estimate, commits, commit_referencing, cross_referencing,
                                 merge_requests, merge_requests_merged, labels, comments);
}

DescriptionInformation description_analysis(const EventLogIssues& issues) {
  std::int64_t count = 0;
  std::int64_t total_length = 0;
  for (const auto& issue : issues) {
    const Json& description = issue.field(IssueField::description);
    if (description.is_null()) continue;
    const std::string& text = stored_text(description);
    if (text.empty()) continue;
    ++count;
    total_length += code_points(text);
  }
  const double average = static_cast<double>(total_length) / static_cast<double>(issues.size());
  return DescriptionInformation(count, round_to_two_decimals(average));
}

NotesInformation comments_analysis(const EventLogIssues& issues) {
  std::int64_t total = 0;
  std::int64_t with_comments = 0;
  for (const auto& issue : issues) {
    const auto notes = issue.field(IssueField::notes_count).get<std::int64_t>();
    if (notes == 0) continue;
    ++with_comments;
    total += notes;
  }
  return NotesInformation(total, with_comments);
}

TaskStatistics get_tasks_statistics(const EventLogIssues& issues) {
  std::int64_t with_tasks = 0, total = 0, completed = 0;
  for (const auto& issue : issues) {
    if (!issue.field(IssueField::has_tasks).get<bool>()) continue;
    // GitLab 16 says has_tasks for an issue whose checklist holds no item.
    const auto issue_total = issue.field(IssueField::total_tasks).get<std::int64_t>();
    if (issue_total <= 0) continue;
    ++with_tasks;
    total += issue_total;
    completed += issue.field(IssueField::completed_tasks).get<std::int64_t>();
  }
  return TaskStatistics(with_tasks, total, completed);
}

}  // namespace quarvex::feature_figures
