#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/NameValueEntry.hpp"
#include "Quarvex/Models/AnalysisModels/SeriesEntry.hpp"

namespace quarvex {

// The project chart data of one project (and time box).
class AllProjectInformationVisual {
 public:
  using Entries = std::vector<NameValueEntry>;
  using Series = std::vector<SeriesEntry>;

  AllProjectInformationVisual() = default;
  AllProjectInformationVisual(std::optional<Entries> issue_chart_data, std::optional<Entries> general_stats_data,
                              std::optional<Entries> time_stats_data, std::optional<Entries> task_chart_data,
                              std::optional<Entries> feature_stats_data, Json participation_stats_data,
                              Series statistic_open_closed_comment, Series statistic_pushed_commit,
                              Series statistic_assignment_mentioned, Entries milestone_statistics_data)
      : issue_chart_data_(std::move(issue_chart_data)),
        general_stats_data_(std::move(general_stats_data)),
        time_stats_data_(std::move(time_stats_data)),
        task_chart_data_(std::move(task_chart_data)),
        feature_stats_data_(std::move(feature_stats_data)),
        participation_stats_data_(std::move(participation_stats_data)),
        statistic_open_closed_comment_(std::move(statistic_open_closed_comment)),
        statistic_pushed_commit_(std::move(statistic_pushed_commit)),
        statistic_assignment_mentioned_(std::move(statistic_assignment_mentioned)),
        milestone_statistics_data_(std::move(milestone_statistics_data)) {}

  const std::optional<Entries>& issue_chart_data() const { return issue_chart_data_; }
  const std::optional<Entries>& general_stats_data() const { return general_stats_data_; }
  const std::optional<Entries>& time_stats_data() const { return time_stats_data_; }
  const std::optional<Entries>& task_chart_data() const { return task_chart_data_; }
  const std::optional<Entries>& feature_stats_data() const { return feature_stats_data_; }
  const Json& participation_stats_data() const { return participation_stats_data_; }
  const Series& statistic_open_closed_comment() const { return statistic_open_closed_comment_; }
  const Series& statistic_pushed_commit() const { return statistic_pushed_commit_; }
  const Series& statistic_assignment_mentioned() const { return statistic_assignment_mentioned_; }
  const Entries& milestone_statistics_data() const { return milestone_statistics_data_; }

  static constexpr auto fields() {
    using M = AllProjectInformationVisual;
    return std::tuple{field("_issue_chart_data", &M::issue_chart_data_),
                      field("_general_stats_data", &M::general_stats_data_),
                      field("_time_stats_data", &M::time_stats_data_),
                      field("_task_chart_data", &M::task_chart_data_),
                      field("_feature_stats_data", &M::feature_stats_data_),
                      field("_participation_stats_data", &M::participation_stats_data_),
                      field("_statistic_open_closed_comment", &M::statistic_open_closed_comment_),
                      field("_statistic_pushed_commit", &M::statistic_pushed_commit_),
                      field("_statistic_assignment_mentioned", &M::statistic_assignment_mentioned_),
                      field("_milestone_statistics_data", &M::milestone_statistics_data_)};
  }

 private:
  std::optional<Entries> issue_chart_data_;
  std::optional<Entries> general_stats_data_;
  std::optional<Entries> time_stats_data_;
  std::optional<Entries> task_chart_data_;
  std::optional<Entries> feature_stats_data_;
  // The number 0 when the general statistic holds its default.
  Json participation_stats_data_;
  Series statistic_open_closed_comment_;
  Series statistic_pushed_commit_;
  Series statistic_assignment_mentioned_;
  Entries milestone_statistics_data_;
};

}  // namespace quarvex
