#include <gtest/gtest.h>

#include "Quarvex/Utils/dataVisualisation.hpp"

namespace quarvex {

TEST(DataVisualiser, RecordsAtTheirDefaultsGiveZerosAndTheLabelsInOrder) {
  DataVisualiser visualiser;
  Json chart = visualiser.prepare_statistics_for_project_info_visualisation(
      GeneralProjectStatistic(), ProjectTimeStatistic(), ProjectFeatureStatistic(), MilestoneAnalysisModel());
  EXPECT_EQ(chart["_issue_chart_data"].dump(), R"([{"name":"Open","value":0},{"name":"Closed","value":0}])");
  EXPECT_EQ(chart["_general_stats_data"].dump(),
            R"([{"name":"With Comments","value":0},{"name":"With Description","value":0},)"
            R"({"name":"Are assigned","value":0},{"name":"Were assigned","value":0},)"
            R"({"name":"Never assigned","value":0},{"name":"Milestone assigned","value":0},)"
            R"({"name":"With Tasks","value":0},{"name":"Median participants","value":0},)"
            R"({"name":"Mean participants","value":0}])");
  EXPECT_EQ(chart["_time_stats_data"].dump(),
            R"J([{"name":"Median closing","value":"0 second(s)"},{"name":"Mean Closing","value":"0 second(s)"},)J"
            R"J({"name":"Median 1. Assignment","value":"0 second(s)"},)J"
            R"J({"name":"Mean 1. Assignment","value":"0 second(s)"}])J");
  EXPECT_EQ(chart["_task_chart_data"].dump(), R"([{"name":"Completed","value":0},{"name":"Open","value":0}])");
  EXPECT_EQ(chart["_feature_stats_data"].dump(),
            R"([{"name":"Total commits","value":0},{"name":"Time spent","value":0},)"
            R"({"name":"Total comments","value":0},{"name":"Commit referencing","value":0},)"
            R"({"name":"Total Merge requests","value":0},{"name":"Merged Merge requests","value":0},)"
            R"({"name":"Labels","value":0}])");
  EXPECT_EQ(chart["_participation_stats_data"], Json(0));
  EXPECT_EQ(chart["_statistic_open_closed_comment"], Json::array());
  EXPECT_EQ(chart["_statistic_pushed_commit"], Json::array());
  EXPECT_EQ(chart["_statistic_assignment_mentioned"], Json::array());
  EXPECT_EQ(chart["_milestone_statistics_data"].dump(),
            R"([{"name":"Total milestones","value":0},{"name":"active","value":0},{"name":"closed","value":0},)"
            R"({"name":"With Planed Start","value":0},{"name":"Without Planed Start","value":0},)"
            R"({"name":"With Planed End","value":0},{"name":"Without Planed End","value":0},)"
            R"({"name":"Mean assigned issues","value":0},{"name":"Median assigned issues","value":0}])");
}

TEST(DataVisualiser, ValuesPassThroughUnchangedAndOpenTasksAreComputed) {
  ProjectFeatureStatistic features("p", 10, 4, 1, 0, 7, 2, 0, 5, 3, 9, 11);
  EXPECT_EQ(Json(DataVisualiser::make_task_chart_data(features)).dump(),
            R"([{"name":"Completed","value":4},{"name":"Open","value":6}])");
  auto feature_values = Json(DataVisualiser::make_projekt_feature_stats_data(features));
  EXPECT_EQ(feature_values[0]["value"], 7);
  EXPECT_EQ(feature_values[2]["value"], 11);
  EXPECT_EQ(feature_values[6]["value"], 9);

  MilestoneAnalysisModel milestones(2, 1, 1, 1, 0, 1, 2, 3, 3.0);
  auto milestone_values = Json(DataVisualiser::make_milestone_stats_data(milestones));
  EXPECT_EQ(milestone_values[7].dump(), R"({"name":"Mean assigned issues","value":3})");
  EXPECT_EQ(milestone_values[8].dump(), R"({"name":"Median assigned issues","value":3.0})");

  SeriesEntry ann("Ann", {NameValueEntry("opened", 2)});
  GeneralProjectStatistic general("p", 3, 1, 2, 0, Json::array(), std::vector<std::string>{}, 0, 0, 0, 0, 3, 0, 0.0, 0,
                                  Json::array({{{"name", "Ann"}, {"value", 2}}}), 1.5, 2.33, {ann}, {}, {ann},
                                  std::nullopt, std::nullopt);
  Json chart = DataVisualiser().prepare_statistics_for_project_info_visualisation(general, ProjectTimeStatistic("p"),
                                                                                  features, milestones);
  EXPECT_EQ(chart["_general_stats_data"][7]["value"].dump(), "1.5");
  EXPECT_EQ(chart["_general_stats_data"][8]["value"].dump(), "2.33");
  EXPECT_EQ(chart["_participation_stats_data"].dump(), R"([{"name":"Ann","value":2}])");
  EXPECT_EQ(chart["_statistic_open_closed_comment"], Json::array({Json(ann)}));
  EXPECT_EQ(chart["_statistic_pushed_commit"], Json::array());
  EXPECT_EQ(chart["_statistic_assignment_mentioned"], Json::array({Json(ann)}));
}

}  // namespace quarvex
