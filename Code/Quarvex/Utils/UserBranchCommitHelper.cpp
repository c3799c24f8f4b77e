#include "Quarvex/Utils/UserBranchCommitHelper.hpp"

#include <algorithm>

#include "Quarvex/Utils/RepoCheckoutHelper.hpp"

namespace quarvex {

// The listing's names keep '#' as "%23" (as stored for the requests), pushes name the branch
// itself: columns go by the real name, so one branch is one column.
UserBranchCommitHelper::UserBranchCommitHelper(std::vector<BranchModel> branches) {
  for (const BranchModel& branch : branches) {
    std::string name = real_branch_name(branch.name());
    if (!seen_branch_names_.insert(name).second) continue;
    branches_.emplace_back(std::move(name), branch.last_updated(), branch.merged(), branch.is_default(),
                           branch.commits());
  }
}

void UserBranchCommitHelper::add_user(const std::string& user_name) {
  std::vector<BranchCommitEntry> entries;
  for (const auto& branch : branches_) entries.emplace_back(branch.name(), 0);
  user_branch_entries_.emplace_back(user_name, std::move(entries));
}

void UserBranchCommitHelper::increment_commit_on_branch_for_user(const std::string& user,
                                                                 const std::optional<std::string>& branch_name,
                                                                 std::int64_t commit_count) {
  if (!branch_name) return;
  const std::string name = real_branch_name(*branch_name);
  add_unactive_branch(name);
  for (auto& entry : user_branch_entries_) {
    if (entry.user() != user) continue;
    for (auto& branch : entry.branches()) {
      if (branch.branch_name() == name) branch.add_commits(commit_count);
    }
    return;
  }
}

void UserBranchCommitHelper::add_unactive_branch(const std::string& branch_name) {
  const std::string name = real_branch_name(branch_name);
  if (!seen_branch_names_.insert(name).second) return;
  branches_.emplace_back(name, std::nullopt, false, false, 0);
  for (auto& entry : user_branch_entries_) entry.branches().emplace_back(name, 0);
}

std::vector<UserBranchEntry> UserBranchCommitHelper::get_user_statistics() const {
  auto entries = user_branch_entries_;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const UserBranchEntry& a, const UserBranchEntry& b) { return a.user() < b.user(); });
  return entries;
}

}  // namespace quarvex
