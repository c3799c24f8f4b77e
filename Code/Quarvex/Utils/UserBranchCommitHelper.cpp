#include "Quarvex/Utils/UserBranchCommitHelper.hpp"

#include <algorithm>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

namespace quarvex {

UserBranchCommitHelper::UserBranchCommitHelper()
    : UserBranchCommitHelper(ApiConnectionService::get_instance().get_branch_info_of_current_project()) {}

UserBranchCommitHelper::UserBranchCommitHelper(std::vector<BranchModel> branches) : branches_(std::move(branches)) {}

void UserBranchCommitHelper::add_user(const std::string& user_name) {
  std::vector<BranchCommitEntry> entries;
  for (const auto& branch : branches_) {
    entries.emplace_back(branch.name(), 0);
    seen_branch_names_.insert(branch.name());
  }
  user_branch_entries_.emplace_back(user_name, std::move(entries));
}

void UserBranchCommitHelper::increment_commit_on_branch_for_user(const std::string& user,
                                                                 const std::optional<std::string>& branch_name,
                                                                 std::int64_t commit_count) {
  if (!branch_name) return;
  add_unactive_branch(*branch_name);
  for (auto& entry : user_branch_entries_) {
    if (entry.user() != user) continue;
    for (auto& branch : entry.branches()) {
      if (branch.branch_name() == *branch_name) branch.add_commits(commit_count);
    }
    return;
  }
}

void UserBranchCommitHelper::add_unactive_branch(const std::string& branch_name) {
  if (!seen_branch_names_.insert(branch_name).second) return;
  branches_.emplace_back(branch_name, std::nullopt, false, false, 0);
  for (auto& entry : user_branch_entries_) entry.branches().emplace_back(branch_name, 0);
}

std::vector<UserBranchEntry> UserBranchCommitHelper::get_user_statistics() const {
  auto entries = user_branch_entries_;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const UserBranchEntry& a, const UserBranchEntry& b) { return a.user() < b.user(); });
  return entries;
}

}  // namespace quarvex
