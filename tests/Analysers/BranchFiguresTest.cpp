#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/BranchFigures.hpp"

namespace quarvex {
using namespace test_support;

TEST(BranchFigures, CommitsPerUserAndBranch) {
  UserBranchCommitHelper helper(
      {BranchModel("main", std::nullopt, false, true, 9), BranchModel("feature%23x", std::nullopt, false, false, 1)});
  Json events = Json::array({
      event("pushed to", nullptr, "Zed", nullptr, "main", 3),
      event("pushed to", nullptr, "Zed", nullptr, "main", 2),
      event("pushed new", nullptr, "Amy", nullptr, "gone", 4),
      event("pushed to", nullptr, "Amy", nullptr, "feature#x", 1),
      event("pushed new", nullptr, "Tag", nullptr, nullptr, nullptr),
      event("opened", "Issue", "Nobody"),
  });
  Json result = branch_figures::user_branch_commit_analysis(events, helper);
  // The listing's "feature%23x" and the pushes' "feature#x" are one branch, shown by its real name.
  EXPECT_EQ(result.dump(),
            R"([{"user":"Amy","branches":[{"branch_name":"main","commits":0},{"branch_name":"feature#x","commits":1},)"
            R"({"branch_name":"gone","commits":4}]},)"
            R"({"user":"Tag","branches":[{"branch_name":"main","commits":0},{"branch_name":"feature#x","commits":0},)"
            R"({"branch_name":"gone","commits":0}]},)"
            R"({"user":"Zed","branches":[{"branch_name":"main","commits":5},{"branch_name":"feature#x","commits":0},)"
            R"({"branch_name":"gone","commits":0}]}])");
}

TEST(BranchFigures, TiesKeepTheEarlierBranch) {
  const Json branches = tied_branches();
  Json result = branch_figures::branch_analysis(branches);
  EXPECT_EQ(result.dump(), R"({"_total_branches":6,"_default_branch":"d","_commits_on_default":0,)"
                           R"("_merged_into_default":1,"_max_commits_branch":"b","_commits_on_max_branch":9,)"
                           R"("_latest_commits_branch":"e","_commits_on_latest_branch":3})");

  Json none_with_commits = branch_figures::branch_analysis(Json::array({branch("x", 0), branch("y", 0)}));
  EXPECT_EQ(none_with_commits["_max_commits_branch"], "");
  EXPECT_EQ(none_with_commits["_commits_on_max_branch"], 0);

  Json empty = branch_figures::branch_analysis(Json::array());
  EXPECT_EQ(empty.dump(), R"({"_total_branches":0,"_default_branch":null,"_commits_on_default":0,)"
                          R"("_merged_into_default":0,"_max_commits_branch":"","_commits_on_max_branch":0,)"
                          R"("_latest_commits_branch":"","_commits_on_latest_branch":0})");
}

}  // namespace quarvex
