#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Models/AnalysisModels/SeriesEntry.hpp"

namespace quarvex {

// The three per-user statistics and the mentioned usernames that are no project members.
class IssueUserEventStatisticModel {
 public:
  IssueUserEventStatisticModel() = default;
  IssueUserEventStatisticModel(std::vector<SeriesEntry> statistic_open_closed_comment,
                               std::vector<SeriesEntry> statistic_pushed_commit,
                               std::vector<SeriesEntry> statistic_assignment_mentioned,
                               std::optional<std::vector<std::string>> other_users_found)
      : statistic_open_closed_comment_(std::move(statistic_open_closed_comment)),
        statistic_pushed_commit_(std::move(statistic_pushed_commit)),
        statistic_assignment_mentioned_(std::move(statistic_assignment_mentioned)),
        other_users_found_(std::move(other_users_found)) {}

  const std::vector<SeriesEntry>& statistic_open_closed_comment() const { return statistic_open_closed_comment_; }
  const std::vector<SeriesEntry>& statistic_pushed_commit() const { return statistic_pushed_commit_; }
  const std::vector<SeriesEntry>& statistic_assignment_mentioned() const { return statistic_assignment_mentioned_; }
  const std::optional<std::vector<std::string>>& other_users_found() const { return other_users_found_; }

  static constexpr auto fields() {
    using M = IssueUserEventStatisticModel;
    return std::tuple{field("_statistic_open_closed_comment", &M::statistic_open_closed_comment_),
                      field("_statistic_pushed_commit", &M::statistic_pushed_commit_),
                      field("_statistic_assignment_mentioned", &M::statistic_assignment_mentioned_),
                      field("_other_users_found", &M::other_users_found_)};
  }

 private:
  std::vector<SeriesEntry> statistic_open_closed_comment_;
  std::vector<SeriesEntry> statistic_pushed_commit_;
  std::vector<SeriesEntry> statistic_assignment_mentioned_;
  std::optional<std::vector<std::string>> other_users_found_;
};

}  // namespace quarvex
