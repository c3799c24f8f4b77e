#include "Quarvex/Analysers/PracticeChecks.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/ErrorText.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using test_support::error_of;
using test_support::TempDir;

TEST(PracticeChecks, DefaultsAndWhatASettingsObjectChanges) {
  const Json defaults = CourseSettings::defaults().to_json();
  EXPECT_EQ(defaults["checks"].size(), practice_check::names().size());
  EXPECT_EQ(defaults["checks"]["last_day_commits"], Json::parse(R"({"on":true,"percent":50})"));
  EXPECT_EQ(defaults["checks"]["open_without_activity"], Json::parse(R"({"on":true,"days":14})"));
  EXPECT_EQ(defaults["checks"]["closed_without_assignee"], Json::parse(R"({"on":true})"));

  const CourseSettings read = CourseSettings::from_json(Json::parse(
      R"({"checks": {"closed_without_estimate": {"on": false}, "open_without_activity": {"days": 3}},
          "ignore": {"people": ["Tutor T", "bot"]}})"));
  EXPECT_FALSE(read.on(practice_check::kClosedWithoutEstimate));
  EXPECT_TRUE(read.on(practice_check::kOpenWithoutActivity));  // left out: as it was
  EXPECT_EQ(read.threshold(practice_check::kOpenWithoutActivity), 3);
  EXPECT_EQ(read.threshold(practice_check::kLastDayCommits), 50);
  EXPECT_TRUE(read.ignores("bot"));
  EXPECT_FALSE(read.ignores("Ann"));
  EXPECT_EQ(CourseSettings::from_json(read.to_json()).to_json(), read.to_json());
}

TEST(PracticeChecks, SettingsThatDoNotFitNameTheirMember) {
  struct Case {
    const char* settings;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {R"([])", "Course settings: the settings must be an object"},
           {R"({"checks": {"no_such": {}}})", "Course settings: there is no check \"no_such\""},
           {R"({"checks": {"closed_after_due": {"on": 1}}})", "Course settings: checks.closed_after_due.on must be true or false"},
           {R"({"checks": {"last_day_commits": {"percent": 101}}})",
            "Course settings: checks.last_day_commits.percent must be a whole number from 0 to 100"},
           {R"({"checks": {"open_without_activity": {"days": -1}}})",
            "Course settings: checks.open_without_activity.days must be a whole number from 0 to 3650"},
           {R"({"ignore": {"people": ["a", 3]}})", "Course settings: ignore.people must be a list of names"},
       }) {
    EXPECT_EQ(error_of([&] { CourseSettings::from_json(Json::parse(c.settings)); }).rfind(c.error, 0), 0u)
        << c.settings << " -> " << error_of([&] { CourseSettings::from_json(Json::parse(c.settings)); });
  }
}

TEST(PracticeChecks, TheFileKeepsWhatThePageSaved) {
  TempDir dir;
  const auto path = dir / "AnalysisResults" / "practice_checks.json";
  EXPECT_EQ(course_settings_file::load(path).to_json(), CourseSettings::defaults().to_json());  // no file yet
  CourseSettings settings = CourseSettings::defaults();
  settings.checks[practice_check::kLastDayCommits] = {false, 30};
  settings.ignored_people = {"Tutor T"};
  course_settings_file::save(path, settings);
  EXPECT_EQ(course_settings_file::load(path).to_json(), settings.to_json());

  std::ofstream(path) << "{\"checks\": ";
  EXPECT_NE(error_of([&] { course_settings_file::load(path); }).find("are not JSON"), std::string::npos);
}

}  // namespace
}  // namespace quarvex
