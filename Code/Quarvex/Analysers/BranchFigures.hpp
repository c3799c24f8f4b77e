#pragma once
// The branch figures: the project's branches, and each user's pushed commits per branch.
#include <vector>

#include "Quarvex/Models/AnalysisModels/BranchStatisticsModel.hpp"
#include "Quarvex/Models/AnalysisModels/UserBranchEntry.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/UserBranchCommitHelper.hpp"

namespace quarvex::branch_figures {

// Over the stored "_branch_info" list: the default branch, the one with most commits and the one
// updated last (ties keep the earlier branch).
BranchStatisticsModel branch_analysis(const Json& branches);
// Over the stored user events' pushes; `helper` holds the server's branches as the first columns.
std::vector<UserBranchEntry> user_branch_commit_analysis(const Json& events, UserBranchCommitHelper& helper);

}  // namespace quarvex::branch_figures
