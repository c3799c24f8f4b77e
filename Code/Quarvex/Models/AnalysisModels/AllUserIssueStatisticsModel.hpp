#pragma once
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/SeriesEntry.hpp"

namespace quarvex {

class AllUserIssueStatisticsModel {
 public:
  AllUserIssueStatisticsModel() = default;
  AllUserIssueStatisticsModel(std::vector<SeriesEntry> statistic_open_closed_comment,
                              std::vector<SeriesEntry> statistic_pushed_commit,
                              std::vector<SeriesEntry> statistic_assignment_mentioned)
      : statistic_open_closed_comment_(std::move(statistic_open_closed_comment)),
        statistic_pushed_commit_(std::move(statistic_pushed_commit)),
        statistic_assignment_mentioned_(std::move(statistic_assignment_mentioned)) {}

  const std::vector<SeriesEntry>& statistic_open_closed_comment() const { return statistic_open_closed_comment_; }
  const std::vector<SeriesEntry>& statistic_pushed_commit() const { return statistic_pushed_commit_; }
  const std::vector<SeriesEntry>& statistic_assignment_mentioned() const { return statistic_assignment_mentioned_; }

  static constexpr auto fields() {
    using M = AllUserIssueStatisticsModel;
    return std::tuple{field("_statistic_open_closed_comment", &M::statistic_open_closed_comment_),
                      field("_statistic_pushed_commit", &M::statistic_pushed_commit_),
                      field("_statistic_assignment_mentioned", &M::statistic_assignment_mentioned_)};
  }

 private:
  std::vector<SeriesEntry> statistic_open_closed_comment_;
  std::vector<SeriesEntry> statistic_pushed_commit_;
  std::vector<SeriesEntry> statistic_assignment_mentioned_;
};

}  // namespace quarvex
