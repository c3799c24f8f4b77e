#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/MilestoneFigures.hpp"

namespace quarvex {
using namespace test_support;

TEST(MilestoneFigures, MilestoneFiguresAndTheirNumberForms) {
  struct Case {
    std::vector<int> counts;
    const char* mean;
    const char* median;
  };
  const Case cases[] = {
      {{1, 2, 2}, "1.67", "2"}, {{2, 4}, "3", "3.0"}, {{2, 3}, "2.5", "2.5"}, {{1, 0, 0, 0, 0, 0, 0, 0}, "0.12", "0.0"},
      {{7}, "7", "7"},
  };
  for (const auto& c : cases) {
    Json milestones = Json::array();
    for (int count : c.counts) milestones.push_back(milestone("active", nullptr, nullptr, count));
    Json result = milestone_figures::get_milestone_statistics(milestones);
    EXPECT_EQ(result["_mean_assigned_issues"].dump(), c.mean);
    EXPECT_EQ(result["_median_assigned_issues"].dump(), c.median);
  }
  Json milestones =
      Json::array({milestone("active", "2024-01-01", nullptr, 1), milestone("closed", nullptr, "2024-02-01", 1),
                   milestone("upcoming", "2024-01-01", "2024-02-01", 1)});
  EXPECT_EQ(Json(milestone_figures::get_milestone_statistics(milestones)).dump(),
            R"({"_number_of_milestones":3,"_active":1,"_closed":2,"_with_planed_start":2,"_with_planed_end":2,)"
            R"("_without_planed_start":1,"_without_planed_end":1,"_mean_assigned_issues":1,)"
            R"("_median_assigned_issues":1})");
  EXPECT_EQ(Json(milestone_figures::get_milestone_statistics(Json::array())), Json(MilestoneAnalysisModel()));
}

TEST(MilestoneFigures, IssuesInAMilestone) {
  EXPECT_EQ(milestone_figures::milestone_assignment_analysis(
                Json::array({issue({{"_milestone_assigned", true}}), issue(), issue({{"_milestone_assigned", true}})})),
            2);
}

}  // namespace quarvex
