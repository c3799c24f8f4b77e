#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/TimeFigures.hpp"

namespace quarvex {
using namespace test_support;

TEST(TimeFigures, MedianAndMeanOfDurations) {
  EXPECT_EQ(Json(time_figures::create_time_info_object({})).dump(),
            R"J({"_median_time":"0 second(s)","_mean_time":"0 second(s)"})J");
  auto two = time_figures::create_time_info_object({180, 60});
  EXPECT_EQ(two.median_time(), "2.0 minute(s)");
  EXPECT_EQ(two.mean_time(), "2.0 minute(s)");
  auto small = time_figures::create_time_info_object({0.3, 0.3});
  EXPECT_EQ(small.median_time(), "0 second(s)");
  auto odd = time_figures::create_time_info_object({3600, 10, 86400 * 3});
  EXPECT_EQ(odd.median_time(), "1.0 hour(s)");
  EXPECT_EQ(odd.mean_time(), "1.0 day(s)");
}

TEST(TimeFigures, ClosingTimesSkipOpenIssuesAndIgnoreTheLocalZone) {
  Json open = Json::array({issue(), issue()});
  EXPECT_EQ(time_figures::closing_time_analysis(open).median_time(), "0 second(s)");
  Json instant = Json::array({issue({{"_closing_time", "2024-01-01 00:00:00.000"}}), issue()});
  EXPECT_EQ(time_figures::closing_time_analysis(instant).mean_time(), "~ 1 second");

  // 23 wall-clock hours in Berlin, still one whole UTC day apart.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  Json across_dst = Json::array(
      {issue({{"_creation_time", "2024-03-30 12:00:00.000"}, {"_closing_time", "2024-03-31 12:00:00.000"}})});
  EXPECT_EQ(time_figures::closing_time_analysis(across_dst).median_time(), "1.0 day(s)");
}

TEST(TimeFigures, FirstAssignmentPaths) {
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
    EXPECT_EQ(time_figures::assignment_time_analysis(Json::array({c.issue})).median_time(), c.median) << c.what;
  }
  // Issues that record nothing do not count as zero in the mean.
  Json mixed = Json::array({issue(), issue({}, {hour_later}), issue({}, {note("commented on")})});
  EXPECT_EQ(time_figures::assignment_time_analysis(mixed).mean_time(), "1.0 hour(s)");
}

TEST(TimeFigures, MissingKeyIsAnError) {
  Json broken = issue();
  broken["_general_info"].erase("_closing_time");
  EXPECT_THROW(time_figures::closing_time_analysis(Json::array({broken})), Json::exception);
}
}  // namespace quarvex
