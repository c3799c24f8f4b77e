// The course table of a class: 200 team projects of 60 issues and 200 commits each, mined, over
// twelve sprint boxes, against the fake server on loopback. Prints the whole command's time (the
// team logs read and the table computed) over the five seconds a teacher is promised, and the
// table's share of it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Quarvex/Analysers/CourseFigures.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "support/FakeGitLab.hpp"

namespace {

using quarvex::Json;
namespace fs = std::filesystem;

constexpr int kTeams = 200;
constexpr int kFirstId = 1000;
constexpr int kSprints = 12;
constexpr int kIssues = 60;
constexpr int kCommits = 200;

std::string date_of(int day_of_year) {
  const int month = 1 + day_of_year / 28 % 12;
  const int day = 1 + day_of_year % 28;
  char text[16];
  std::snprintf(text, sizeof text, "2024-%02d-%02d", month, day);
  return text;
}

std::string student(int team, int i) { return "Student " + std::to_string(team) + "-" + std::to_string(i % 4); }

Json team_log(int team) {
  Json milestones = Json::array();
  for (int s = 0; s < kSprints; ++s) {
    milestones.push_back({{"_id", s + 1},
                          {"_title", "Sprint " + std::to_string(s + 1)},
                          {"_created_at", date_of(s * 28) + "T08:00:00.000Z"},
                          {"_start_date", date_of(s * 28)},
                          {"_due_date", s == kSprints - 1 ? Json() : Json(date_of(s * 28 + 27))}});
  }
  Json issues = Json::array();
  for (int i = 0; i < kIssues; ++i) {
    const int sprint = i % kSprints;
    const std::string created = date_of(sprint * 28 + i % 20) + " 09:00:00.000";
    Json notes = Json::array();
    for (int n = 0; n < 4; ++n) {
      notes.push_back({{"_content", "a comment"},
                       {"_notes_id", i * 10 + n},
                       {"_timestamp", date_of(sprint * 28 + i % 20 + n) + " 10:00:00.000"},
                       {"_author", student(team, i + n)},
                       {"_activity", n % 2 ? "commented on" : "assigned to"}});
    }
    Json general = {{"_iid", i + 1},
                    {"_title", "Issue " + std::to_string(i)},
                    {"_creation_time", created},
                    {"_update_time", created},
                    {"_closing_time", i % 3 ? Json(date_of(sprint * 28 + i % 20 + 6) + " 16:00:00.000") : Json()},
                    {"_author", student(team, i)},
                    {"_assigne", i % 5 ? Json{{"name", student(team, i * 7)}} : Json("No assigne")},
                    {"_milestone_title", "Sprint " + std::to_string(sprint + 1)},
                    {"_time_stats", {{"time_estimate", i % 4 ? 3600 : 0}}},
                    {"_web_url", "http://bench/-/issues/" + std::to_string(i + 1)}};
    issues.push_back({{"_issue_id", i}, {"_general_info", general}, {"_issue_notes", notes}});
  }
  Json commits = Json::array();
  for (int c = 0; c < kCommits; ++c) {
    commits.push_back({{"id", std::to_string(team) + "c" + std::to_string(c)},
                       {"title", "Change " + std::to_string(c)},
                       {"author_name", student(team, c * c)},
                       {"author_email", "s@bench"},
                       {"committed_date", date_of(c * kSprints * 28 / kCommits) + "T1" + std::to_string(c % 10) + ":00:00.000Z"},
                       {"web_url", "http://bench/-/commit/" + std::to_string(c)}});
  }
  Json members = Json::array();
  for (int m = 0; m < 4; ++m) members.push_back({{"id", m}, {"name", student(team, m)}});
  return {{"_analysis_date", "01/01/2025 00:00"},
          {"_issue_statistics", {{"all", kIssues}}},
          {"_total_commits", kCommits},
          {"_project_commits", commits},
          {"_merge_requests_total", 10},
          {"_merge_requests_merged", 5},
          {"_number_of_labels", 2},
          {"_milestone_statistics", milestones},
          {"_user_events_statistic", Json::array()},
          {"_issues", issues},
          {"_members", members},
          {"_branch_info", Json::array()}};
}

Json server_dataset() {
  Json projects = Json::array();
  Json ids = Json::array();
  for (int t = 0; t < kTeams; ++t) {
    projects.push_back({{"id", kFirstId + t},
                        {"name", "team-" + std::to_string(t)},
                        {"path_with_namespace", "course/team-" + std::to_string(t)}});
    ids.push_back(kFirstId + t);
  }
  return {{"token", "bench-token"},
          {"projects", projects},
          {"groups", Json::array({{{"id", 3}, {"name", "course"}, {"projects", ids}}})}};
}

template <class F>
double seconds_of(F&& run, int rounds) {
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (round == 0 || took < best) best = took;
  }
  return best;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "quarvex-course-bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "AnalysisResults/Event_Logs/json");
  fs::current_path(dir);
  for (int t = 0; t < kTeams; ++t) {
    const std::string id = std::to_string(kFirstId + t);
    std::ofstream("AnalysisResults/Event_Logs/json/Event_Logs_team-" + std::to_string(t) + "_" + id + ".json")
        << team_log(t).dump(4);
  }

  quarvex::test_support::FakeGitLab server(server_dataset());
  std::ofstream("token_info.json") << Json::array({{{"url", server.base_url()}, {"token", "bench-token"}}}).dump();
  std::cout.setstate(std::ios::failbit);  // the ready line is not part of the report
  auto& api = quarvex::ApiConnectionService::get_instance();
  std::cout.clear();
  api.set_gitlab_url(server.base_url());
  quarvex::GitLabAnalyser analyser;

  const quarvex::CourseSettings settings = quarvex::CourseSettings::defaults();
  const quarvex::course_figures::CourseBoxes boxes{quarvex::course_figures::BoxKind::Milestones, {}};
  std::vector<quarvex::CourseTeam> teams;
  std::size_t rows = 0;
  const double whole = seconds_of(
      [&] {
        teams = analyser.group_course_teams(3);
        rows = quarvex::course_figures::course_table(teams, boxes, settings)["rows"].size();
      },
      3);
  const double table = seconds_of([&] { quarvex::course_figures::course_table(teams, boxes, settings); }, 3);
  std::printf(
      "course_analysis: %.2f (target <= 1.0: %d teams of %d issues and %d commits over %d sprint boxes, %.2f s over "
      "5 s, %zu rows)\n",
      whole / 5.0, kTeams, kIssues, kCommits, kSprints, whole, rows);
  std::printf("course_table_share: %.2f (reported: the table alone over the whole command, %.2f s)\n", table / whole,
              table);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
