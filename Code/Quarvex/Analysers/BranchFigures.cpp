#include "Quarvex/Analysers/BranchFigures.hpp"

#include <optional>
#include <set>
#include <string>

#include "Quarvex/EventLog/EventLogIssues.hpp"
#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex::branch_figures {
namespace {

std::int64_t count_or_zero(const Json& value) { return value.is_null() ? 0 : value.get<std::int64_t>(); }

std::optional<std::string> text_or_absent(const Json& value) {
  return value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
}

}  // namespace

BranchStatisticsModel branch_analysis(const Json& branches) {
  std::optional<std::string> default_branch;
  std::int64_t default_commits = 0;
  std::int64_t merged = 0;
  std::string max_branch;
  std::int64_t max_commits = 0;
  std::string latest_branch;
  std::int64_t latest_commits = 0;
  std::optional<std::string> latest_time;
  bool first = true;
  for (const auto& branch : branches) {
    const std::string& name = stored_text(branch.at(log_keys::branch::name));
    const std::int64_t commits = branch.at(log_keys::branch::commits).get<std::int64_t>();
    const std::optional<std::string> last_updated = text_or_absent(branch.at(log_keys::branch::last_updated));
    auto make_latest = [&] {
      latest_time = last_updated;
      latest_commits = commits;
      latest_branch = name;
    };
    if (first) {
      make_latest();
      first = false;
    }
    if (branch.at(log_keys::branch::is_default).get<bool>()) {
      default_branch = name;
      default_commits = commits;
    }
    if (branch.at(log_keys::branch::merged) == true) ++merged;
    if (commits > max_commits) {
      max_branch = name;
      max_commits = commits;
    }
    if (last_updated && (!latest_time || TimeStringParser::is_more_current(*last_updated, *latest_time))) {
      make_latest();
    }
  }
  return BranchStatisticsModel(static_cast<std::int64_t>(branches.size()), default_branch, default_commits, merged,
                               max_branch, max_commits, latest_branch, latest_commits);
}

std::vector<UserBranchEntry> user_branch_commit_analysis(const Json& events, UserBranchCommitHelper& helper) {
  std::set<std::string> users;
  for (const auto& event : events) {
    const std::string& action = stored_text(event.at(log_keys::user_event::action_name));
    if (action != "pushed to" && action != "pushed new") continue;
    const std::string& author = stored_text(event.at(log_keys::user_event::author));
    if (users.insert(author).second) helper.add_user(author);
    helper.increment_commit_on_branch_for_user(author, text_or_absent(event.at(log_keys::user_event::branch)),
                                               count_or_zero(event.at(log_keys::user_event::commit_count)));
  }
  return helper.get_user_statistics();
}

}  // namespace quarvex::branch_figures
