#pragma once
#include <string>
#include <vector>

#include "Quarvex/Models/AnalysisModels/AllUserIssueStatisticsModel.hpp"

namespace quarvex {

// Builds the three per-user action statistics: one series entry per known user, one count per
// action, in a fixed action order.
class UserIssueStatisitcHelper {
 public:
  UserIssueStatisitcHelper() = default;

  // Appends an all-zero entry for the name to each of the three statistics.
  void add_user(const std::string& user_name);
  // Adds 1 to the user's count of `action`; an unknown user or action changes nothing.
  void increment_open_closed_comment_for_user(const std::string& user, const std::string& action);
  void increment_pushed_commit_for_user(const std::string& user, const std::string& action);
  void increment_assignment_mentioned_for_user(const std::string& user, const std::string& action);
  // Each statistic sorted by name (stably), entries with only zero counts left out.
  AllUserIssueStatisticsModel get_user_statistics() const;
  static std::vector<SeriesEntry> remove_empty_entries(std::vector<SeriesEntry> statistic);

  static const std::vector<std::string>& open_closed_comment_actions();
  static const std::vector<std::string>& pushed_commit_actions();
  static const std::vector<std::string>& assignment_mentioned_actions();

 private:
  std::vector<SeriesEntry> statistic_open_closed_comment_;
  std::vector<SeriesEntry> statistic_pushed_commit_;
  std::vector<SeriesEntry> statistic_assignment_mentioned_;
};

}  // namespace quarvex
