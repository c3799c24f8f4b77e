#include "Quarvex/Utils/UserIssueStatisitcHelper.hpp"

#include <algorithm>

namespace quarvex {
namespace {

SeriesEntry zero_entry(const std::string& user_name, const std::vector<std::string>& actions) {
  std::vector<NameValueEntry> series;
  for (const auto& action : actions) series.emplace_back(action, 0);
  return SeriesEntry(user_name, std::move(series));
}

void increment(std::vector<SeriesEntry>& statistic, const std::string& user, const std::string& action) {
  auto entry = std::find_if(statistic.begin(), statistic.end(), [&](const SeriesEntry& e) { return e.name() == user; });
  if (entry == statistic.end()) return;
  for (auto& element : entry->series()) {
    if (element.name() == action) {
      element.value() = element.value().get<std::int64_t>() + 1;
      return;
    }
  }
}

std::vector<SeriesEntry> sorted_by_name(std::vector<SeriesEntry> statistic) {
  std::stable_sort(statistic.begin(), statistic.end(),
                   [](const SeriesEntry& a, const SeriesEntry& b) { return a.name() < b.name(); });
  return statistic;
}

}  // namespace

const std::vector<std::string>& UserIssueStatisitcHelper::open_closed_comment_actions() {
  static const std::vector<std::string> actions{"opened", "closed", "commented on"};
  return actions;
}

const std::vector<std::string>& UserIssueStatisitcHelper::pushed_commit_actions() {
  static const std::vector<std::string> actions{"committed"};
  return actions;
}

const std::vector<std::string>& UserIssueStatisitcHelper::assignment_mentioned_actions() {
  static const std::vector<std::string> actions{"was assigned", "was unassigned", "was mentioned"};
  return actions;
}

void UserIssueStatisitcHelper::add_user(const std::string& user_name) {
  statistic_open_closed_comment_.push_back(zero_entry(user_name, open_closed_comment_actions()));
  statistic_pushed_commit_.push_back(zero_entry(user_name, pushed_commit_actions()));
  statistic_assignment_mentioned_.push_back(zero_entry(user_name, assignment_mentioned_actions()));
}

void UserIssueStatisitcHelper::increment_open_closed_comment_for_user(const std::string& user,
                                                                      const std::string& action) {
  increment(statistic_open_closed_comment_, user, action);
}

void UserIssueStatisitcHelper::increment_pushed_commit_for_user(const std::string& user, const std::string& action) {
  increment(statistic_pushed_commit_, user, action);
}

void UserIssueStatisitcHelper::increment_assignment_mentioned_for_user(const std::string& user,
                                                                       const std::string& action) {
  increment(statistic_assignment_mentioned_, user, action);
}

std::vector<SeriesEntry> UserIssueStatisitcHelper::remove_empty_entries(std::vector<SeriesEntry> statistic) {
  std::erase_if(statistic, [](const SeriesEntry& entry) {
    std::int64_t sum = 0;
    for (const auto& element : entry.series()) sum += element.value().get<std::int64_t>();
    return sum == 0;
  });
  return statistic;
}

AllUserIssueStatisticsModel UserIssueStatisitcHelper::get_user_statistics() const {
  return AllUserIssueStatisticsModel(remove_empty_entries(sorted_by_name(statistic_open_closed_comment_)),
                                     remove_empty_entries(sorted_by_name(statistic_pushed_commit_)),
                                     remove_empty_entries(sorted_by_name(statistic_assignment_mentioned_)));
}

}  // namespace quarvex
