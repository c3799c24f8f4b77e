#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"

namespace quarvex {
using namespace test_support;

TEST(GitLabAnalyserTime, MakeTimeStringGivesOnlyTheLargestUnit) {
  const std::pair<double, const char*> table[] = {
      {0, "~ 1 second"},          {0.3, "0 second(s)"},        {0.5, "0 second(s)"},
      {1.5, "2 second(s)"},       {2.5, "2 second(s)"},        {59.5, "60 second(s)"},
      {60, "1.0 minute(s)"},      {3599.9, "59.0 minute(s)"},  {3600, "1.0 hour(s)"},
      {86399, "23.0 hour(s)"},    {86400, "1.0 day(s)"},       {1000000, "11.0 day(s)"},
      {-5, "-1.0 day(s)"},        {169200, "1.0 day(s)"},      {12, "12 second(s)"},
      {259200.4, "3.0 day(s)"},   {0.0004, "0 second(s)"},      {-0.0, "~ 1 second"},
  };
  for (const auto& [seconds, text] : table) {
    EXPECT_EQ(GitLabAnalyser::make_time_string(seconds), text) << seconds;
  }
}

TEST(GitLabAnalyserTime, MedianAndMeanOfDurations) {
  EXPECT_EQ(Json(GitLabAnalyser::create_time_info_object({})).dump(),
            R"J({"_median_time":"0 second(s)","_mean_time":"0 second(s)"})J");
  auto two = GitLabAnalyser::create_time_info_object({180, 60});
  EXPECT_EQ(two.median_time(), "2.0 minute(s)");
  EXPECT_EQ(two.mean_time(), "2.0 minute(s)");
  auto small = GitLabAnalyser::create_time_info_object({0.3, 0.3});
  EXPECT_EQ(small.median_time(), "0 second(s)");
  auto odd = GitLabAnalyser::create_time_info_object({3600, 10, 86400 * 3});
  EXPECT_EQ(odd.median_time(), "1.0 hour(s)");
  EXPECT_EQ(odd.mean_time(), "1.0 day(s)");
}

TEST(GitLabAnalyserTime, ClosingTimesSkipOpenIssuesAndIgnoreTheLocalZone) {
  Json open = Json::array({issue(), issue()});
  EXPECT_EQ(GitLabAnalyser::closing_time_analysis(open).median_time(), "0 second(s)");
  Json instant = Json::array({issue({{"_closing_time", "2024-01-01 00:00:00.000"}}), issue()});
  EXPECT_EQ(GitLabAnalyser::closing_time_analysis(instant).mean_time(), "~ 1 second");

  // 23 wall-clock hours in Berlin, still one whole UTC day apart.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  Json across_dst = Json::array({issue({{"_creation_time", "2024-03-30 12:00:00.000"},
                                        {"_closing_time", "2024-03-31 12:00:00.000"}})});
  EXPECT_EQ(GitLabAnalyser::closing_time_analysis(across_dst).median_time(), "1.0 day(s)");
}

TEST(GitLabAnalyserTime, FirstAssignmentPaths) {
  const Json hour_later = note("assigned to", "2024-01-01 01:00:00.000");
  struct Case {
    const char* what;
    Json issue;
    const char* median;  // over that one issue
  };
  const Case cases[] = {
      {"assigned, no notes: at creation", issue({{"_assigne", assignee("Bob")}}), "~ 1 second"},
      {"assigned, no assignment note", issue({{"_assigne", assignee("Bob")}}, {note("commented on")}), "~ 1 second"},
      {"assigned an hour after creation", issue({{"_assigne", assignee("Bob")}}, {note("closed"), hour_later}),
       "1.0 hour(s)"},
      {"first assignment note is unassigned", issue({{"_assigne", assignee("Bob")}}, {note("unassigned"), hour_later}),
       "~ 1 second"},
      {"unassigned now, assigned later", issue({}, {note("commented on"), hour_later, note("unassigned")}),
       "1.0 hour(s)"},
      {"unassigned now, first note unassigned", issue({}, {note("unassigned")}), "~ 1 second"},
      {"unassigned, no notes: records nothing", issue(), "0 second(s)"},
      {"unassigned, no assignment note: nothing", issue({}, {note("commented on")}), "0 second(s)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GitLabAnalyser::assignment_time_analysis(Json::array({c.issue})).median_time(), c.median) << c.what;
  }
  // Issues that record nothing do not count as zero in the mean.
  Json mixed = Json::array({issue(), issue({}, {hour_later}), issue({}, {note("commented on")})});
  EXPECT_EQ(GitLabAnalyser::assignment_time_analysis(mixed).mean_time(), "1.0 hour(s)");
}

TEST(GitLabAnalyserTime, AssignmentCounts) {
  Json issues = Json::array({
      issue({{"_assigne", assignee("Bob")}}),                              // still assigned
      issue({}, {note("unassigned"), note("assigned to")}),                // were and were un-assigned
      issue({}, {note("assigned to"), note("unassigned")}),                // were assigned only
      issue(),                                                             // never
      issue({}, {note("commented on")}),                                   // never
  });
  EXPECT_EQ(Json(GitLabAnalyser::assignment_analysis(issues)).dump(),
            R"({"_are_still_assigned":1,"_were_assigned":3,"_were_unassigned":1,"_never_assigned":2})");
  EXPECT_EQ(Json(GitLabAnalyser::assignment_analysis(Json::array())).dump(),
            R"({"_are_still_assigned":0,"_were_assigned":0,"_were_unassigned":0,"_never_assigned":0})");
  EXPECT_EQ(GitLabAnalyser::milestone_assignment_analysis(
                Json::array({issue({{"_milestone_assigned", true}}), issue(), issue({{"_milestone_assigned", true}})})),
            2);
}

TEST(GitLabAnalyserTime, MilestoneFiguresAndTheirNumberForms) {
  struct Case {
    std::vector<int> counts;
    const char* mean;
    const char* median;
  };
  const Case cases[] = {
      {{1, 2, 2}, "1.67", "2"}, {{2, 4}, "3", "3.0"}, {{2, 3}, "2.5", "2.5"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "0.12", "0.0"}, {{7}, "7", "7"},
  };
  for (const auto& c : cases) {
    Json milestones = Json::array();
    for (int count : c.counts) milestones.push_back(milestone("active", nullptr, nullptr, count));
    Json result = GitLabAnalyser::get_milestone_statistics(milestones);
    EXPECT_EQ(result["_mean_assigned_issues"].dump(), c.mean);
    EXPECT_EQ(result["_median_assigned_issues"].dump(), c.median);
  }
  Json milestones = Json::array({milestone("active", "2024-01-01", nullptr, 1),
                                 milestone("closed", nullptr, "2024-02-01", 1),
                                 milestone("upcoming", "2024-01-01", "2024-02-01", 1)});
  EXPECT_EQ(Json(GitLabAnalyser::get_milestone_statistics(milestones)).dump(),
            R"({"_number_of_milestones":3,"_active":1,"_closed":2,"_with_planed_start":2,"_with_planed_end":2,)"
            R"("_without_planed_start":1,"_without_planed_end":1,"_mean_assigned_issues":1,)"
            R"("_median_assigned_issues":1})");
  EXPECT_EQ(Json(GitLabAnalyser::get_milestone_statistics(Json::array())), Json(MilestoneAnalysisModel()));
}

TEST(GitLabAnalyserTime, MissingKeyIsAnError) {
  Json broken = issue();
  broken["_general_info"].erase("_closing_time");
  EXPECT_THROW(GitLabAnalyser::closing_time_analysis(Json::array({broken})), Json::exception);
}

}  // namespace quarvex
