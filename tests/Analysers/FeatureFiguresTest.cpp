#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/FeatureFigures.hpp"

namespace quarvex {
using namespace test_support;

TEST(FeatureFigures, DescriptionsCountCodePointsOverAllIssues) {
  auto three = feature_figures::description_analysis(Json::array(
      {issue({{"_description", "abc"}}), issue({{"_description", ""}}), issue({{"_description", nullptr}})}));
  EXPECT_EQ(three.descr_count(), 1);
  EXPECT_EQ(Json(three.avg_descr()).dump(), "1.0");
  auto four = feature_figures::description_analysis(
      Json::array({issue({{"_description", "0123456789"}}), issue({{"_description", "fünf"}}), issue(), issue()}));
  EXPECT_EQ(four.avg_descr(), 3.5);  // "fünf" is 4 code points, 5 bytes
  auto rounded = feature_figures::description_analysis(
      Json::array({issue({{"_description", "Jürgen"}}), issue(), issue()}));  // 6 / 3
  EXPECT_EQ(Json(rounded.avg_descr()).dump(), "2.0");
  auto third = feature_figures::description_analysis(Json::array({issue({{"_description", "a"}}), issue(), issue()}));
  EXPECT_EQ(Json(third.avg_descr()).dump(), "0.33");
}

TEST(FeatureFigures, CommentsTasksAndFirstFeatureNotes) {
  Json issues = Json::array({
      issue({{"_notes_count", 2}, {"_has_tasks", true}, {"_total_tasks", 10}, {"_completed_tasks", 4}},
            {note("mentioned in commit"), note("time spent")}),
      issue({{"_notes_count", 3}, {"_has_tasks", false}, {"_total_tasks", 7}, {"_completed_tasks", 7}},
            {note("commented on"), note("time spent"), note("time spent")}),
      issue({{"_notes_count", 0}}, {note("changed time estimate"), note("mentioned in issue")}),
      issue({}, {note("mentioned in issue")}),
  });
  auto notes = feature_figures::comments_analysis(issues);
  EXPECT_EQ(notes.total_comments(), 5);
  EXPECT_EQ(notes.issues_with_comments(), 2);
  auto tasks = feature_figures::get_tasks_statistics(issues);
  EXPECT_EQ(Json(tasks).dump(), R"({"_issues_with_tasks":1,"_total_tasks":10,"_completed_tasks":4})");
  Json features = feature_figures::get_used_features_statistic("p", issues, 8, 5, 6, tasks, 42, notes.total_comments());
  EXPECT_EQ(features.dump(),
            R"({"_project_name":"p","_total_tasks":10,"_completed_tasks":4,"_time_spent":1,)"
            R"("_changed_time_estimate":1,"_total_commits":42,"_issue_commit_referencing":1,)"
            R"("_issue_cross_referencing":1,"_merge_requests":8,"_merge_requests_merged":5,"_labels":6,)"
            R"("_total_comments":5})");
}
// Newer GitLab versions say has_tasks for an issue without a single checklist item.
TEST(FeatureFigures, AnIssueHasTasksOnlyWithAtLeastOneTask) {
  struct Case {
    bool has_tasks;
    int total;
    int completed;
    bool counted;
  };
  const Case cases[] = {{true, 0, 0, false}, {true, 1, 0, true}, {true, 3, 3, true}, {false, 0, 0, false}};
  for (const auto& c : cases) {
    Json issues = Json::array(
        {issue({{"_has_tasks", c.has_tasks}, {"_total_tasks", c.total}, {"_completed_tasks", c.completed}})});
    auto tasks = feature_figures::get_tasks_statistics(issues);
    EXPECT_EQ(tasks.issues_with_tasks(), c.counted ? 1 : 0) << c.has_tasks << " " << c.total;
    EXPECT_EQ(tasks.total_tasks(), c.counted ? c.total : 0);
    EXPECT_EQ(tasks.completed_tasks(), c.counted ? c.completed : 0);
  }
}

}  // namespace quarvex
