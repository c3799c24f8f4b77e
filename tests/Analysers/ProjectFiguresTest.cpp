#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/ProjectFigures.hpp"

namespace quarvex {
using namespace test_support;

TEST(ProjectFigures, GeneralStatisticGathersTheFiguresInWireOrder) {
  Json issues = Json::array({issue({{"_assigne", assignee("Bob")},
                                    {"_participants", Json::array({"A", "B"})},
                                    {"_description", "xy"},
                                    {"_milestone_assigned", true}}),
                             issue({{"_participants", Json::array({"A"})}})});
  SeriesEntry ann("Ann", {NameValueEntry("opened", 1), NameValueEntry("closed", 0), NameValueEntry("commented on", 0)});
  IssueUserEventStatisticModel events({ann}, {}, {}, std::vector<std::string>{"carl"});
  Json members = Json::array({{{"id", 1}, {"username", "ann"}}});
  Json general = project_figures::get_general_project_statistics(
      "Board", issues, {{"all", 7}, {"closed", 3}, {"opened", 4}}, TaskStatistics(1, 3, 2), 1, events, members,
      BranchStatisticsModel(1, "main", 4, 0, "main", 4, "main", 4), {UserBranchEntry("Ann", {})});
  EXPECT_EQ(general.dump(),
            R"({"_project_name":"Board","_total_issues":7,"_open_issues":4,"_closed_issues":3,)"
            R"("_issues_with_tasks":1,"_members":[{"id":1,"username":"ann"}],"_other_members_found":["carl"],)"
            R"("_issues_with_comments":1,"_issues_with_description":1,"_are_still_assigned":1,)"
            R"("_were_assigned":1,"_never_assigned":1,"_avg_title_length":0,"_avg_decr_length":1.0,)"
            R"("_issues_of_milestones":1,"_user_participation":[{"name":"A","value":2},{"name":"B","value":1}],)"
            R"("_median_participation":1.5,"_mean_participation":1.5,)"
            R"("_statistic_open_closed_comment":[{"name":"Ann","series":[{"name":"opened","value":1},)"
            R"({"name":"closed","value":0},{"name":"commented on","value":0}]}],"_statistic_pushed_commit":[],)"
            R"("_statistic_assignment_mentioned":[],"_branch_information":{"_total_branches":1,)"
            R"("_default_branch":"main","_commits_on_default":4,"_merged_into_default":0,)"
            R"("_max_commits_branch":"main","_commits_on_max_branch":4,"_latest_commits_branch":"main",)"
            R"("_commits_on_latest_branch":4},"_user_branch_commit_stat":[{"user":"Ann","branches":[]}]})");
}

TEST(ProjectFigures, WithoutIssuesOnlyTheNameAndTheStoredMilestonesShow) {
  Json milestones = Json::array({milestone("active", nullptr, nullptr, 2)});
  Json data = event_log(Json::array(), Json::array(), milestones);
  const auto figures = project_figures::project_figures(
      {.project_name = "Empty",
       .issues = data["_issues"],
       .events = data["_user_events_statistic"],
       .milestones = data["_milestone_statistics"],
       .labels = 3,
       .members = data["_members"],
       .issue_statistics = data["_issue_statistics"],
       .commit_count = 17,
       .commits = Json::array(),
       .merge_requests_total = 3,
       .merge_requests_merged = 1,
       .branch_statistics = BranchStatisticsModel(1, "main", 17, 0, "main", 17, "main", 17),
       .server_members = nullptr,
       .server_branches = nullptr});
  const Json raw = figures.raw;
  EXPECT_EQ(Json(raw["_general_project_info"]), Json(GeneralProjectStatistic("Empty")));
  EXPECT_TRUE(raw["_general_project_info"]["_members"].is_null());
  EXPECT_EQ(raw["_general_project_info"]["_user_participation"], 0);
  EXPECT_TRUE(raw["_general_project_info"]["_branch_information"].is_null());
  EXPECT_EQ(raw["_project_time_infos"], Json(ProjectTimeStatistic("Empty")));
  EXPECT_EQ(raw["_project_time_infos"]["_mean_closing_time"], "0 second(s)");
  EXPECT_EQ(raw["_used_features"], Json(ProjectFeatureStatistic("Empty")));
  EXPECT_EQ(raw["_used_features"]["_total_commits"], 0);
  EXPECT_EQ(raw["_milestones"], milestones);
  EXPECT_TRUE(raw["_milestone_statistics"].is_null());
  const Json chart = figures.charts;
  EXPECT_EQ(chart["_participation_stats_data"], 0);
  EXPECT_EQ(chart["_milestone_statistics_data"][0]["value"], 0);
  EXPECT_EQ(chart["_statistic_open_closed_comment"], Json::array());
}
}  // namespace quarvex
