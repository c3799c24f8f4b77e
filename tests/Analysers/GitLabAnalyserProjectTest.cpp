#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
using namespace test_support;

TEST(GitLabAnalyserProject, DescriptionsCountCodePointsOverAllIssues) {
  auto three = GitLabAnalyser::description_analysis(Json::array(
      {issue({{"_description", "abc"}}), issue({{"_description", ""}}), issue({{"_description", nullptr}})}));
  EXPECT_EQ(three.descr_count(), 1);
  EXPECT_EQ(Json(three.avg_descr()).dump(), "1.0");
  auto four = GitLabAnalyser::description_analysis(Json::array(
      {issue({{"_description", "0123456789"}}), issue({{"_description", "fünf"}}), issue(), issue()}));
  EXPECT_EQ(four.avg_descr(), 3.5);  // "fünf" is 4 code points, 5 bytes
  auto rounded = GitLabAnalyser::description_analysis(
      Json::array({issue({{"_description", "Jürgen"}}), issue(), issue()}));  // 6 / 3
  EXPECT_EQ(Json(rounded.avg_descr()).dump(), "2.0");
  auto third = GitLabAnalyser::description_analysis(Json::array({issue({{"_description", "a"}}), issue(), issue()}));
  EXPECT_EQ(Json(third.avg_descr()).dump(), "0.33");
}

TEST(GitLabAnalyserProject, CommentsTasksAndFirstFeatureNotes) {
  Json issues = Json::array({
      issue({{"_notes_count", 2}, {"_has_tasks", true}, {"_total_tasks", 10}, {"_completed_tasks", 4}},
            {note("mentioned in commit"), note("time spent")}),
      issue({{"_notes_count", 3}, {"_has_tasks", false}, {"_total_tasks", 7}, {"_completed_tasks", 7}},
            {note("commented on"), note("time spent"), note("time spent")}),
      issue({{"_notes_count", 0}}, {note("changed time estimate"), note("mentioned in issue")}),
      issue({}, {note("mentioned in issue")}),
  });
  auto notes = GitLabAnalyser::comments_analysis(issues);
  EXPECT_EQ(notes.total_comments(), 5);
  EXPECT_EQ(notes.issues_with_comments(), 2);
  auto tasks = GitLabAnalyser::get_tasks_statistics(issues);
  EXPECT_EQ(Json(tasks).dump(), R"({"_issues_with_tasks":1,"_total_tasks":10,"_completed_tasks":4})");
  Json features = GitLabAnalyser::get_used_features_statistic("p", issues, 8, 5, 6, tasks, 42, notes.total_comments());
  EXPECT_EQ(features.dump(),
            R"({"_project_name":"p","_total_tasks":10,"_completed_tasks":4,"_time_spent":1,)"
            R"("_changed_time_estimate":1,"_total_commits":42,"_issue_commit_referencing":1,)"
            R"("_issue_cross_referencing":1,"_merge_requests":8,"_merge_requests_merged":5,"_labels":6,)"
            R"("_total_comments":5})");
}

TEST(GitLabAnalyserProject, GeneralStatisticGathersTheFiguresInWireOrder) {
  Json issues = Json::array({issue({{"_assigne", assignee("Bob")}, {"_participants", Json::array({"A", "B"})},
                                    {"_description", "xy"}, {"_milestone_assigned", true}}),
                             issue({{"_participants", Json::array({"A"})}})});
  SeriesEntry ann("Ann", {NameValueEntry("opened", 1), NameValueEntry("closed", 0), NameValueEntry("commented on", 0)});
  IssueUserEventStatisticModel events({ann}, {}, {}, std::vector<std::string>{"carl"});
  Json members = Json::array({{{"id", 1}, {"username", "ann"}}});
  Json general = GitLabAnalyser::get_general_project_statistics(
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

TEST(GitLabAnalyserProject, TimeBoxCutKeepsWhatChangedWithinTheDatesAsWritten) {
  Json data = event_log(
      Json::array({issue({{"_iid", 1}, {"_update_time", "2024-01-31 23:30:00.000"}}),
                   issue({{"_iid", 2}, {"_update_time", "2024-02-01 00:00:00.000"}}),
                   issue({{"_iid", 3}, {"_update_time", "2024-02-29 23:59:59.999"}}),
                   issue({{"_iid", 4}, {"_update_time", "2024-03-01 00:00:00.000"}})}),
      Json::array({event("opened", "Issue", "in", nullptr, nullptr, nullptr, "2024-02-10T10:00:00.000+01:00"),
                   event("opened", "Issue", "out", nullptr, nullptr, nullptr, "2024-03-01T00:30:00.000+01:00")}),
      Json::array({milestone("active", nullptr, nullptr, 1, "2024-01-15T00:00:00.000Z"),
                   milestone("active", nullptr, nullptr, 2, "2024-01-16T00:00:00.000Z"),
                   milestone("active", nullptr, nullptr, 3, "2024-02-29T23:00:00.000-05:00")}));
  Json& cut = GitLabAnalyser::get_data_within_time_box(data, "2024-02-01T00:00:00.000+01:00",
                                                       "2024-02-29T23:59:59.999+01:00");
  EXPECT_EQ(&cut, &data);
  std::vector<int> iids;
  for (const auto& i : data["_issues"]) iids.push_back(i["_general_info"]["_iid"].get<int>());
  EXPECT_EQ(iids, (std::vector<int>{2, 3}));
  ASSERT_EQ(data["_user_events_statistic"].size(), 1u);
  EXPECT_EQ(data["_user_events_statistic"][0]["_author"], "in");
  ASSERT_EQ(data["_milestone_statistics"].size(), 1u);
  EXPECT_EQ(data["_milestone_statistics"][0]["_assigend_issues"], 3);
  EXPECT_EQ(data["_number_of_labels"], 3);  // everything else stays
  EXPECT_THROW(GitLabAnalyser::get_data_within_time_box(data, "2024-02-01", "2024-02-29T00:00:00Z"), TimeFormatError);
}

TEST(GitLabAnalyserProject, WithoutIssuesOnlyTheNameAndTheStoredMilestonesShow) {
  TempDir dir(TempDir::Enter::yes);
  std::filesystem::create_directories("AnalysisResults/Event_Logs");
  GitLabAnalyser analyser;
  Json milestones = Json::array({milestone("active", nullptr, nullptr, 2)});
  Json data = event_log(Json::array(), Json::array(), milestones);
  auto container = analyser.collect_statistics_information(data, "Empty", data["_issue_statistics"], 17,
                                                           Json::array(), 3, 1, data["_members"],
                                                           BranchStatisticsModel(1, "main", 17, 0, "main", 17, "main", 17));
  const Json& raw = container.json_stat_raw();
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
  const Json& chart = container.json_stat_visual();
  EXPECT_EQ(chart["_participation_stats_data"], 0);
  EXPECT_EQ(chart["_milestone_statistics_data"][0]["value"], 0);
  EXPECT_EQ(chart["_statistic_open_closed_comment"], Json::array());
}

}  // namespace quarvex
