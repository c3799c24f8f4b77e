#include <gtest/gtest.h>

#include "Quarvex/Models/AnalysisModels/AllGeneralProjectInformation.hpp"
#include "Quarvex/Models/AnalysisModels/AllProjectInformationVisual.hpp"
#include "Quarvex/Models/AnalysisModels/IssueParticipationStatistic.hpp"
#include "Quarvex/Models/AnalysisModels/UserBranchEntry.hpp"

namespace quarvex {
namespace {

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& item : object.items()) out.push_back(item.key());
  return out;
}

}  // namespace

TEST(AnalysisModels, DefaultsCarryTheWireNamesInOrderAndTheirDefaultForms) {
  Json general = GeneralProjectStatistic();
  EXPECT_EQ(keys(general), (std::vector<std::string>{"_project_name",
                                                     "_total_issues",
                                                     "_open_issues",
                                                     "_closed_issues",
                                                     "_issues_with_tasks",
                                                     "_members",
                                                     "_other_members_found",
                                                     "_issues_with_comments",
                                                     "_issues_with_description",
                                                     "_are_still_assigned",
                                                     "_were_assigned",
                                                     "_never_assigned",
                                                     "_avg_title_length",
                                                     "_avg_decr_length",
                                                     "_issues_of_milestones",
                                                     "_user_participation",
                                                     "_median_participation",
                                                     "_mean_participation",
                                                     "_statistic_open_closed_comment",
                                                     "_statistic_pushed_commit",
                                                     "_statistic_assignment_mentioned",
                                                     "_branch_information",
                                                     "_user_branch_commit_stat"}));
  EXPECT_EQ(general["_project_name"], "unknown");
  EXPECT_TRUE(general["_members"].is_null());
  EXPECT_TRUE(general["_user_participation"].is_number_integer());
  EXPECT_TRUE(general["_avg_decr_length"].is_number_integer());
  EXPECT_EQ(general["_statistic_pushed_commit"], Json::array());
  EXPECT_TRUE(general["_branch_information"].is_null());

  Json raw = AllGeneralProjectInformation();
  EXPECT_EQ(raw.dump(), R"({"_general_project_info":null,"_project_time_infos":null,"_used_features":null,)"
                        R"("_milestones":null,"_milestone_statistics":null})");

  Json visual = AllProjectInformationVisual();
  EXPECT_EQ(visual.dump(), R"({"_issue_chart_data":null,"_general_stats_data":null,"_time_stats_data":null,)"
                           R"("_task_chart_data":null,"_feature_stats_data":null,"_participation_stats_data":null,)"
                           R"("_statistic_open_closed_comment":[],"_statistic_pushed_commit":[],)"
                           R"("_statistic_assignment_mentioned":[],"_milestone_statistics_data":[]})");
}

TEST(AnalysisModels, ChartElementsHavePlainKeys) {
  Json entry = UserBranchEntry("Ann", {BranchCommitEntry("main", 3)});
  EXPECT_EQ(entry.dump(), R"({"user":"Ann","branches":[{"branch_name":"main","commits":3}]})");
  Json participation = IssueParticipationStatictic({NameValueEntry("A", 1)}, 1.5, 2);
  EXPECT_EQ(participation.dump(), R"({"_user_participation":[{"name":"A","value":1}],"_median_participation":1.5,)"
                                  R"("_mean_participation":2})");
}

}  // namespace quarvex
