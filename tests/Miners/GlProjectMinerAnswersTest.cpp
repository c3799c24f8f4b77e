// The miner on what real servers answer: ghost users, older wordings and fields, issues gone
// while mining, a switched-off tracker, a recorded GitLab 16 project.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlProjectMinerFixture.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/ScopedEnv.hpp"
#include "support/XesEvents.hpp"

namespace quarvex {
namespace {

using namespace miner_test;
using test_support::csv_rows;
using test_support::error_of;
using test_support::FakeGitLab;
using test_support::milestone_event;
using test_support::state_event;
using test_support::xes_events;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The analysis of the project's stored log, which must take whatever the miner wrote.
Json analysed_project() {
  RepoCheckoutHelper::get_instance().set_branch_analysis_type("most");
  GitLabAnalyser analyser;
  return analyser.get_project_statistics(42).first;
}

// Deleted and system actors come as a null user, deleted labels as a null label; notes from
// before late 2016 in that era's words.
TEST_F(GlProjectMinerTest, GhostActorsOlderWordingsAndDeletedLabelsReachEveryFile) {
  Json ghost_comment = note(1, false, "Thanks");
  ghost_comment["author"] = nullptr;
  Json internal_comment = note(2, false, "Members only");
  internal_comment["internal"] = true;
  Json old = issue(
      6,
      {ghost_comment, internal_comment, note(3, true, "Added ~12 label", "Ann", "2016-10-04T16:18:57.786-04:00"),
       note(4, true, "Removed ~15 label", "Ann", "2016-10-04T16:20:00.000-04:00"),
       note(5, true, "Mentioned in commit 47d475d8625424bd37efd27f7097354306842b93", "Ann", "2016-10-05T00:00:00.000Z"),
       note(6, true, "Status changed to closed", "Ann", "2016-10-06T00:00:00.000Z")});
  Json by_ghost = label_event("add", {{"id", 12}, {"name", "Urgent"}});
  by_ghost["user"] = nullptr;
  Json removed_deleted = label_event("remove", nullptr);
  removed_deleted["user"] = nullptr;
  old["resource_label_events"] = {by_ghost, label_event("add", nullptr), removed_deleted};
  old["resource_state_events"] = {state_event(7, "reopened", "x", "2024-09-04T08:00:00.000Z")};
  old["resource_state_events"][0]["user"] = nullptr;
  old["resource_milestone_events"] = {milestone_event(8, "add", "2024-09-05T00:00:00.000Z")};
  old["resource_milestone_events"][0]["user"] = nullptr;
  old["author"] = nullptr;
  Json data = dataset();
  data["projects"][0]["issues"] = {old};
  server_.set_dataset(data);
  miner().collect_all_project_information("42");

  const std::string base = "Event_Logs_Team Board_42";
  EXPECT_EQ(read_file(csv_file(base)),
            "ID,Activity,Time,Actor\r\n"
            "6,created,2021-05-01 10:30:45.678,Ghost User\r\n"
            "6,commented on,2021-05-02 10:00:00.000,Ghost User\r\n"
            "6,commented on,2021-05-02 10:00:00.000,Ann\r\n"
            "6,Urgent,2016-10-04 20:18:57.786,Ann\r\n"
            "6,mentioned in commit,2016-10-05 00:00:00.000,Ann\r\n"
            "6,closed,2016-10-06 00:00:00.000,Ann\r\n"
            "6,Urgent,2021-05-04 00:00:00.000,Ghost User\r\n"
            "6,(deleted label),2021-05-04 00:00:00.000,Ann\r\n"
            "6,reopened,2024-09-04 08:00:00.000,Ghost User\r\n"
            "6,changed milestone,2024-09-05 00:00:00.000,Ghost User\r\n");
  EXPECT_EQ(xes_events(xes_file(base)), test_support::in_time_order(csv_rows(csv_file(base))));

  const Json stored = mined_json(base)["_issues"][0];
  EXPECT_EQ(stored["_general_info"]["_author"], "Ghost User");
  EXPECT_EQ(stored["_general_info"]["_author_username"], "ghost");
  EXPECT_EQ(stored["_general_info"]["_author_id"], nullptr);
  std::vector<std::string> notes;
  for (const Json& n : stored["_issue_notes"]) {
    notes.push_back(n["_author"].get<std::string>() + "|" + n["_author_username"].get<std::string>() + "|" +
                    (n["_internal"].get<bool>() ? "internal" : "open"));
  }
  EXPECT_THAT(notes, ElementsAre("Ghost User|ghost|open", "Ann|u|internal", "Ann|u|open", "Ann|u|open", "Ann|u|open"));
  EXPECT_EQ(stored["_issue_label_events"][0]["_author"], "Ghost User");
  EXPECT_EQ(stored["_issue_label_events"][1]["_label_id"], nullptr);
  // The events as GitLab sent them, nulls and removals included.
  EXPECT_EQ(stored["_issue_label_changes"], old["resource_label_events"]);
  EXPECT_EQ(stored["_issue_state_events"], old["resource_state_events"]);

  EXPECT_EQ(analysed_project()["_general_project_info"]["_total_issues"], 1);
}

TEST_F(GlProjectMinerTest, ALogStoredBeforeTheNoteAndLabelChangeKeysIsStillReused) {
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const std::string csv = read_file(csv_file(base));
  Json older = mined_json(base);
  for (Json& stored : older["_issues"]) {
    stored.erase("_issue_label_changes");
    for (Json& n : stored["_issue_notes"]) {
      n.erase("_author_username");
      n.erase("_internal");
    }
  }
  std::ofstream(json_file(base), std::ios::binary | std::ios::trunc) << older.dump(4, ' ', true);

  miner().collect_all_project_information("42");
  EXPECT_THAT(progress_.lines, ::testing::Contains("Issues re-fetched: 0, reused: 1"));
  EXPECT_EQ(mined_json(base)["_issues"], older["_issues"]);
  EXPECT_EQ(read_file(csv_file(base)), csv);
  EXPECT_EQ(analysed_project()["_general_project_info"]["_total_issues"], 1);
}

TEST_F(GlProjectMinerTest, OlderServersWithoutResourceEventsGiveWhatTheyGaveBefore) {
  Json data = dataset();
  data["resource_events"] = false;
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const std::string row_time = "2021-05-02 10:00:00.000";
  EXPECT_EQ(read_file(csv_file(base)), example_issue_csv(row_time));
  const Json stored = mined_json(base)["_issues"][0];
  EXPECT_EQ(stored["_issue_state_events"], nullptr);
  EXPECT_EQ(stored["_issue_milestone_events"], nullptr);
}

TEST_F(GlProjectMinerTest, ReadsFieldsOfOlderServersAndQuotesCsvFields) {
  Json old_issue =
      issue(2, {note(9, true, "marked this issue as related to \"A, B\""), note(10, true, "moved\nto #5")});
  for (const char* key : {"closed_at", "has_tasks", "task_completion_status"}) old_issue.erase(key);
  Json data = dataset();
  data["projects"][0]["issues"] = {old_issue};
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  EXPECT_EQ(read_file(csv_file(base)),
            "ID,Activity,Time,Actor\r\n"
            "2,created,2021-05-01 10:30:45.678,Ann\r\n"
            "2,\"marked this issue as related to \"\"A, B\"\"\",2021-05-02 10:00:00.000,Ann\r\n"
            "2,movedto #5,2021-05-02 10:00:00.000,Ann\r\n");
  const Json log = mined_json(base)["_issues"][0];
  EXPECT_EQ(log["_general_info"]["_closing_time"], nullptr);
  EXPECT_EQ(log["_general_info"]["_has_tasks"], false);
  EXPECT_EQ(log["_general_info"]["_total_tasks"], 0);
  EXPECT_EQ(log["_general_info"]["_completed_tasks"], 0);
  EXPECT_EQ(log["_general_info"]["_assigne"], "No assigne");
  EXPECT_EQ(log["_issue_notes"][1]["_content"], "moved\nto #5");
}

// gitlab.com on GitLab 16: its issue list, issue 2's notes and the milestones, as recorded.
TEST_F(GlProjectMinerTest, MinesARecordedGitLab16ProjectWithItsMilestonesAndTasks) {
  auto recorded = [](const std::string& name) {
    return Json::parse(read_file(fs::path(QUARVEX_SOURCE_DIR) / "tests/fixtures/gitlab" / name));
  };
  Json issues = recorded("issues_list.gitea-migration.json");
  for (Json& issue : issues) {
    issue["participants"] = {issue["author"]};
    issue["notes"] = Json::array();
  }
  for (const Json& discussion : recorded("issue_discussions.gitea-migration.json")) {
    for (const Json& n : discussion["notes"]) issues[1]["notes"].push_back(n);
  }
  Json data = dataset();
  data["projects"][0]["issues"] = issues;
  data["projects"][0]["milestones"] = recorded("milestones.gitea-migration.json");
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  const Json log = mined_json("Event_Logs_Team Board_42");

  std::vector<Json> milestones;
  for (const Json& m : log["_milestone_statistics"]) milestones.push_back(Json{m["_iid"], m["_title"]});
  EXPECT_THAT(milestones, ElementsAre(Json{1, "1.0.0"}, Json{2, "1.1.0"}));
  ASSERT_EQ(log["_issues"].size(), 2u);
  for (const Json& issue : log["_issues"]) {
    // has_tasks: true with no checklist item.
    EXPECT_EQ(issue["_general_info"]["_has_tasks"], false);
    EXPECT_EQ(issue["_general_info"]["_issue_type"], "issue");
  }
  const Json& second = log["_issues"][1];
  EXPECT_EQ(second["_general_info"]["_milestone_title"], "1.1.0");
  EXPECT_EQ(second["_issue_notes"][1]["_content"], "changed milestone to %2");
}

// As recorded from a self-managed server: push events without any target member, and a deleted author.
TEST_F(GlProjectMinerTest, EventsWithoutATargetOrWithADeletedAuthorAreMined) {
  Json push = {{"action_name", "pushed to"},
               {"created_at", "2018-04-10T10:00:00.000Z"},
               {"author", user("Ann")},
               {"push_data", {{"ref_type", "branch"}, {"ref", "main"}, {"commit_count", 1}}}};
  Json closed = {{"action_name", "closed"},
                 {"target_type", "Issue"},
                 {"created_at", "2018-04-11T10:00:00.000Z"},
                 {"author", nullptr}};
  Json created = {{"action_name", "pushed new"},
                  {"created_at", "2018-04-12T10:00:00.000Z"},
                  {"author", user("Ann")},
                  {"push_data", {{"ref_type", "branch"}, {"commit_count", 0}, {"action", "created"}}}};
  Json data = dataset();
  data["projects"][0]["events"] = {push, closed, created};
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  const Json events = mined_json("Event_Logs_Team Board_42")["_user_events_statistic"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["_target_type"], nullptr);
  EXPECT_EQ(events[0]["_branch"], "main");
  EXPECT_EQ(events[0]["_commit_count"], 1);
  EXPECT_EQ(events[1]["_author"], "Ghost User");
  EXPECT_EQ(events[2]["_ref_type"], "branch");
  EXPECT_EQ(events[2]["_branch"], nullptr);
}

// Moved or deleted between the listing and its requests: GitLab answers 404 for what it had.
TEST_F(GlProjectMinerTest, AnIssueGoneWhileMiningIsSkippedAndTheRestKept) {
  test_support::ScopedEnv one_connection("QUARVEX_CONNECTIONS", "1");
  Json data = dataset();
  for (int iid : {2, 3, 4}) data["projects"][0]["issues"].push_back(issue(iid, {note(iid * 10, false, "Hi")}));
  server_.set_dataset(data);
  server_.add_fault(
      {.pattern = "issues/2/participants", .status = 404, .body = R"({"message":"404 Issue Not Found"})", .times = -1});
  server_.add_fault(
      {.pattern = "issues/4/notes", .status = 404, .body = R"({"message":"404 Not found"})", .times = -1});
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const Json log = mined_json(base);
  std::vector<std::int64_t> iids;
  for (const Json& stored : log["_issues"]) iids.push_back(stored["_issue_id"].get<std::int64_t>());
  EXPECT_THAT(iids, ElementsAre(1, 3));
  EXPECT_EQ(read_file(csv_file(base)), example_issue_csv("2021-05-02 10:00:00.000") +
                                           "3,created,2021-05-01 10:30:45.678,Ann\r\n"
                                           "3,commented on,2021-05-02 10:00:00.000,Ann\r\n");
  EXPECT_EQ(xes_events(xes_file(base)), test_support::in_time_order(csv_rows(csv_file(base))));
  EXPECT_THAT(progress_.lines,
              ElementsAre("Skipped issue 2: it was moved or deleted while mining (404)",
                          "Skipped issue 4: it was moved or deleted while mining (404)", HasSubstr(".json"),
                          HasSubstr(".csv"), HasSubstr(".xes"), HasSubstr(".jsonocel"), "Issues skipped: 2"));
}

Json statistics_counts(long long all) { return {{"all", all}, {"closed", 0}, {"opened", all}}; }

// GitLab refuses the issues of a project whose issue tracker is off (403), as it refuses a token
// without the rights: the project itself tells the two apart.
TEST_F(GlProjectMinerTest, AProjectWithItsIssueTrackerOffIsMinedWithoutIssues) {
  Json data = dataset();
  data["projects"][1]["issues_enabled"] = false;
  data["projects"][1]["issues_access_level"] = "disabled";
  data["projects"][1]["issues"] = {issue(1)};
  server_.set_dataset(data);
  miner().mine_group("3");
  EXPECT_THAT(
      progress_.lines,
      ElementsAre("Start mining project: 7", "Project 7 has its issue tracker switched off: mined without issues",
                  HasSubstr("Event_Logs_empty_7.json"), HasSubstr("Event_Logs_empty_7.csv"),
                  HasSubstr("Event_Logs_empty_7.xes"), HasSubstr("Event_Logs_empty_7.jsonocel"),
                  "Start mining project: 42", HasSubstr(".json"), HasSubstr(".csv"), HasSubstr(".xes"),
                  HasSubstr(".jsonocel")));
  const Json without_issues = mined_json("Event_Logs_empty_7");
  EXPECT_EQ(without_issues["_issues"], Json::array());
  EXPECT_EQ(without_issues["_issue_statistics"], statistics_counts(0));
  EXPECT_EQ(without_issues["_number_of_labels"], 3);
  EXPECT_EQ(without_issues["_members"][0]["username"], "ann");
  EXPECT_EQ(read_file(csv_file("Event_Logs_empty_7")), "ID,Activity,Time,Actor\r\n");
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issues"].size(), 1u);

  // Only the statistics refused: the listing is still asked, and its issues mined.
  server_.set_dataset(dataset());
  server_.add_fault({.pattern = "issues_statistics", .status = 403, .times = -1});
  miner().collect_all_project_information("42");
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issue_statistics"], statistics_counts(0));
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issues"].size(), 1u);
}

TEST_F(GlProjectMinerTest, AnIssueRefusalThatIsTheTokensStillStopsTheRun) {
  miner().collect_all_project_information("42");
  const std::string old_json = read_file(json_file("Event_Logs_Team Board_42"));
  const std::string refused = "GitLab at " + server_.base_url() + " refused the access token for GET ";
  const std::string rights = " (403 Forbidden): the token lacks the read_api scope or the rights for this project";
  struct Case {
    const char* what;
    std::vector<std::string> refused_patterns;
    std::string message;
  };
  const Case cases[] = {
      {"the project refused too",
       {"projects/42/issues", "projects/42$"},
       refused + "api/v4/projects/42/issues_statistics" + rights},
      {"the listing refused, the project too",
       {"projects/42/issues/", "projects/42$"},
       refused + "api/v4/projects/42/issues/?per_page=100" + rights},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clear_faults();
    for (const std::string& pattern : c.refused_patterns) {
      server_.add_fault({.pattern = pattern, .status = 403, .times = -1});
    }
    EXPECT_EQ(error_of([&] { miner().collect_all_project_information("42"); }), c.message);
    EXPECT_EQ(read_file(json_file("Event_Logs_Team Board_42")), old_json);
  }
  // A group goes no further than the refused project.
  server_.clear_faults();
  server_.add_fault({.pattern = "projects/7/issues", .status = 403, .times = -1});
  server_.add_fault({.pattern = "projects/7$", .status = 403, .times = -1});
  progress_.lines.clear();
  EXPECT_THAT(error_of([&] { miner().mine_group("3"); }), HasSubstr("403 Forbidden"));
  EXPECT_THAT(progress_.lines, ElementsAre("Start mining project: 7"));
}

}  // namespace
}  // namespace quarvex
