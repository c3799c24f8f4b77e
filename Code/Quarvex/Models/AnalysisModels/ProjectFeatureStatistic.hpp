#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// How much a project uses GitLab's planning and linking features.
class ProjectFeatureStatistic {
 public:
  ProjectFeatureStatistic() = default;
  explicit ProjectFeatureStatistic(std::string project_name, std::int64_t total_tasks = 0,
                                   std::int64_t completed_tasks = 0, std::int64_t time_spent = 0,
                                   std::int64_t changed_time_estimate = 0, std::int64_t total_commits = 0,
                                   std::int64_t issue_commit_referencing = 0, std::int64_t issue_cross_referencing = 0,
                                   std::int64_t merge_requests = 0, std::int64_t merge_requests_merged = 0,
                                   std::int64_t labels = 0, std::int64_t total_comments = 0)
      : project_name_(std::move(project_name)),
        total_tasks_(total_tasks),
        completed_tasks_(completed_tasks),
        time_spent_(time_spent),
        changed_time_estimate_(changed_time_estimate),
        total_commits_(total_commits),
        issue_commit_referencing_(issue_commit_referencing),
        issue_cross_referencing_(issue_cross_referencing),
        merge_requests_(merge_requests),
        merge_requests_merged_(merge_requests_merged),
        labels_(labels),
        total_comments_(total_comments) {}

  const std::string& project_name() const { return project_name_; }
  std::int64_t total_tasks() const { return total_tasks_; }
  std::int64_t completed_tasks() const { return completed_tasks_; }
  std::int64_t time_spent() const { return time_spent_; }
  std::int64_t changed_time_estimate() const { return changed_time_estimate_; }
  std::int64_t total_commits() const { return total_commits_; }
  std::int64_t issue_commit_referencing() const { return issue_commit_referencing_; }
  std::int64_t issue_cross_referencing() const { return issue_cross_referencing_; }
  std::int64_t merge_requests() const { return merge_requests_; }
  std::int64_t merge_requests_merged() const { return merge_requests_merged_; }
  std::int64_t labels() const { return labels_; }
  std::int64_t total_comments() const { return total_comments_; }

  static constexpr auto fields() {
    using M = ProjectFeatureStatistic;
    return std::tuple{field("_project_name", &M::project_name_),
                      field("_total_tasks", &M::total_tasks_),
                      field("_completed_tasks", &M::completed_tasks_),
                      field("_time_spent", &M::time_spent_),
                      field("_changed_time_estimate", &M::changed_time_estimate_),
                      field("_total_commits", &M::total_commits_),
                      field("_issue_commit_referencing", &M::issue_commit_referencing_),
                      field("_issue_cross_referencing", &M::issue_cross_referencing_),
                      field("_merge_requests", &M::merge_requests_),
                      field("_merge_requests_merged", &M::merge_requests_merged_),
                      field("_labels", &M::labels_),
                      field("_total_comments", &M::total_comments_)};
  }

 private:
  std::string project_name_;
  std::int64_t total_tasks_ = 0;
  std::int64_t completed_tasks_ = 0;
  std::int64_t time_spent_ = 0;
  std::int64_t changed_time_estimate_ = 0;
  std::int64_t total_commits_ = 0;
  std::int64_t issue_commit_referencing_ = 0;
  std::int64_t issue_cross_referencing_ = 0;
  std::int64_t merge_requests_ = 0;
  std::int64_t merge_requests_merged_ = 0;
  std::int64_t labels_ = 0;
  std::int64_t total_comments_ = 0;
};

}  // namespace quarvex
