#pragma once
// The course analysis's settings: which practice checks run, their thresholds, and the people left
// out of every course figure. Kept in AnalysisResults/practice_checks.json, which the page edits.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class PracticeSettingsError : public QuarvexError {
 public:
  using QuarvexError::QuarvexError;
};

namespace practice_check {
inline constexpr const char* kClosedWithoutAssignee = "closed_without_assignee";
inline constexpr const char* kClosedWithoutMilestone = "closed_without_milestone";
inline constexpr const char* kClosedWithoutEstimate = "closed_without_estimate";
inline constexpr const char* kClosedAfterDue = "closed_after_due";
inline constexpr const char* kMilestoneWithoutDueDate = "milestone_without_due_date";
inline constexpr const char* kLastDayCommits = "last_day_commits";             // threshold "percent"
inline constexpr const char* kMergedWithoutComment = "merged_without_comment";
inline constexpr const char* kOpenWithoutActivity = "open_without_activity";   // threshold "days"
// In the order the table shows them.
const std::vector<std::string>& names();
}  // namespace practice_check

struct PracticeCheck {
  bool on = true;
  std::int64_t threshold = 0;  // percent or days for the two checks that have one, else unused
};

struct CourseSettings {
  std::map<std::string, PracticeCheck> checks;  // every check of practice_check::names()
  std::vector<std::string> ignored_people;      // display names (teachers, tutors, bots)

  static CourseSettings defaults();
  // A settings object as stored or sent; members left out keep their defaults. Throws
  // PracticeSettingsError naming the member that does not fit.
  static CourseSettings from_json(const Json& value);
  Json to_json() const;
  bool ignores(const std::string& person) const;
  std::int64_t threshold(const std::string& check) const { return checks.at(check).threshold; }
  bool on(const std::string& check) const { return checks.at(check).on; }
};

namespace course_settings_file {
inline constexpr const char* kPath = "AnalysisResults/practice_checks.json";
// The defaults when there is no file; PracticeSettingsError when it is there but unusable.
CourseSettings load(const std::filesystem::path& path);
void save(const std::filesystem::path& path, const CourseSettings& settings);
}  // namespace course_settings_file

}  // namespace quarvex
