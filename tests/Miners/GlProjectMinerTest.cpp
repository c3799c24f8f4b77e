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

#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/ScopedEnv.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"
#include "support/XesEvents.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test_support::read_file;
using test_support::TempDir;
using test_support::RecordingProgress;
using test_support::FakeGitLab;
using test_support::csv_rows;
using test_support::xes_events;

constexpr const char* kToken = "glpat-a";

Json user(const std::string& name) { return {{"id", 1}, {"username", "u"}, {"name", name}}; }

Json note(int id, bool system, const std::string& body, const std::string& author = "Ann",
          const std::string& created_at = "2021-05-02T10:00:00.000Z") {
  return {{"id", id},          {"body", body},          {"system", system},
          {"created_at", created_at}, {"author", user(author)}, {"noteable_type", "Issue"}};
}

Json issue(int iid, Json notes = Json::array(), Json label_events = Json::array()) {
  return {{"iid", iid},
          {"id", 1000 + iid},
          {"project_id", 42},
          {"title", "Issue " + std::to_string(iid)},
          {"description", nullptr},
          {"state", "opened"},
          {"created_at", "2021-05-01T12:30:45.678+02:00"},
          {"updated_at", "2021-05-03T08:00:00.000Z"},
          {"closed_at", nullptr},
          {"author", user("Ann")},
          {"user_notes_count", 1},
          {"has_tasks", false},
          {"task_completion_status", {{"count", 0}, {"completed_count", 0}}},
          {"labels", Json::array()},
          {"assignee", nullptr},
          {"milestone", nullptr},
          {"participants", Json::array({user("Ann")})},
          {"notes", std::move(notes)},
          {"resource_label_events", std::move(label_events)}};
}

Json label_event(const std::string& action, Json label, const std::string& who = "Ann") {
  return {{"id", 1},         {"user", user(who)}, {"created_at", "2021-05-04T00:00:00.000Z"},
          {"label", label},  {"action", action}};
}

Json project(int id, const std::string& name, Json issues) {
  return {{"id", id},
          {"name", name},
          {"issues", std::move(issues)},
          {"labels", {{{"id", 12}, {"name", "Urgent"}}, {{"id", 15}, {"name", "Doing"}},
                      {{"id", 20}, {"name", "Later"}}}},
          {"members", {{{"id", 1}, {"username", "ann"}, {"name", "Ann"}}}},
          {"events", Json::array()},
          {"milestones", Json::array()},
          {"branches", {{{"name", "main"}, {"merged", false}, {"default", true},
                         {"commit", {{"committed_date", "2021-05-01T00:00:00.000+00:00"}}}}}},
          {"commits", {{{"id", "c1"}, {"author_name", "Ann"},
                        {"committed_date", "2021-05-01T00:00:00.000+00:00"}}}},
          {"merge_requests", {{{"iid", 1}, {"state", "merged"}, {"updated_at", "2021-05-01T00:00:00Z"}},
                              {{"iid", 2}, {"state", "opened"}, {"updated_at", "2021-05-01T00:00:00Z"}}}}};
}

// The example issue: a comment and four system notes that make six records.
Json example_issue() {
  Json notes = {note(1, false, "Looks good @bob", "J\u00fcrgen"),
                note(2, true, "assigned to @alice and unassigned @bob"),
                note(3, true, "added ~12 ~15 labels"), note(4, true, "removed ~12 label"),
                note(5, true, "closed")};
  Json events = {label_event("add", {{"id", 12}, {"name", "Urgent"}}),
                 label_event("remove", {{"id", 15}, {"name", "Doing"}}),
                 label_event("add", nullptr)};
  Json result = issue(1, notes, events);
  result["closed_at"] = "2021-05-05T00:00:00.000Z";
  result["assignee"] = user("Alice");
  result["milestone"] = {{"id", 3}};
  result["description"] = "Text";
  return result;
}

// The CSV log of example_issue(), its notes all written at `row_time`.
std::string example_issue_csv(const std::string& row_time) {
  return "ID,Activity,Time,Actor\r\n"
         "1,created,2021-05-01 10:30:45.678,Ann\r\n"
         "1,commented on," + row_time + ",J\u00fcrgen\r\n"
         "1,unassigned," + row_time + ",Ann\r\n"
         "1,assigned to," + row_time + ",Ann\r\n"
         "1,Urgent," + row_time + ",Ann\r\n"
         "1,Doing," + row_time + ",Ann\r\n"
         "1,closed," + row_time + ",Ann\r\n"
         "1,Urgent,2021-05-04 00:00:00.000,Ann\r\n"
         "1,(deleted label),2021-05-04 00:00:00.000,Ann\r\n";
}

Json dataset() {
  return {{"token", kToken},
          {"projects", {project(42, "Team Board", {example_issue()}), project(7, "empty", Json::array())}},
          {"groups", {{{"id", 3}, {"name", "team"}, {"projects", {7, 42}}},
                      {{"id", 4}, {"name", "none"}, {"projects", Json::array()}}}}};
}

using test_support::error_of;

class GlProjectMinerTest : public ::testing::Test {
 protected:
  GlProjectMinerTest() : server_(std::make_unique<FakeGitLab>(dataset())) {
    write_tokens({{{"url", server_->base_url()}, {"token", kToken}}});
  }
  ~GlProjectMinerTest() override {
    platform().http.reset();  // closes kept-alive connections before the servers stop
  }
  void write_tokens(const Json& entries) { std::ofstream(dir_ / "token_info.json") << entries.dump(); }
  // The miner on project-less client pointed at the fake server, with an empty request log.
  GlProjectMiner& miner() {
    if (!miner_) {
      ApiConnectionService::get_instance().set_gitlab_url(server_->base_url());
      miner_ = std::make_unique<GlProjectMiner>();
    }
    server_->clear_log();
    return *miner_;
  }
  fs::path json_file(const std::string& base) const {
    return dir_ / "AnalysisResults/Event_Logs/json" / (base + ".json");
  }
  fs::path csv_file(const std::string& base) const {
    return dir_ / "AnalysisResults/Event_Logs/csv" / (base + ".csv");
  }
  fs::path xes_file(const std::string& base) const {
    return dir_ / "AnalysisResults/Event_Logs/xes" / (base + ".xes");
  }
  Json mined_json(const std::string& base) const { return Json::parse(read_file(json_file(base))); }

  TempDir dir_{TempDir::Enter::yes};
  RecordingProgress progress_;
  std::unique_ptr<FakeGitLab> server_;
  std::unique_ptr<GlProjectMiner> miner_;
};

TEST_F(GlProjectMinerTest, MinesTheExampleIssueIntoItsFiles) {
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const std::string row_time = "2021-05-02 10:00:00.000";
  EXPECT_EQ(read_file(csv_file(base)), example_issue_csv(row_time));

  const std::string text = read_file(json_file(base));
  EXPECT_THAT(text, HasSubstr("\"_author\": \"J\\u00fcrgen\""));
  EXPECT_EQ(text.back(), '}');
  Json log = Json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : log.items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("_analysis_date", "_issue_statistics", "_total_commits",
                                "_project_commits", "_merge_requests_total",
                                "_merge_requests_merged", "_number_of_labels",
                                "_milestone_statistics", "_user_events_statistic", "_issues",
                                "_members", "_branch_info", "_gitlab_url"));
  EXPECT_EQ(log["_gitlab_url"], server_->base_url());
  EXPECT_EQ(log["_issue_statistics"], (Json{{"all", 1}, {"closed", 0}, {"opened", 1}}));
  EXPECT_EQ(log["_total_commits"], 1);
  EXPECT_EQ(log["_project_commits"][0]["author_name"], "Ann");
  EXPECT_EQ(log["_merge_requests_total"], 2);
  EXPECT_EQ(log["_merge_requests_merged"], 1);
  EXPECT_EQ(log["_number_of_labels"], 3);
  EXPECT_EQ(log["_members"][0]["username"], "ann");
  EXPECT_EQ(log["_branch_info"][0]["_name"], "main");

  const Json& issue = log["_issues"][0];
  EXPECT_EQ(issue["_issue_id"], 1);
  EXPECT_EQ(issue["_general_info"],
            (Json{{"_iid", 1}, {"_project_id", 42}, {"_title", "Issue 1"}, {"_description", "Text"},
                  {"_state", "opened"}, {"_creation_time", "2021-05-01 10:30:45.678"},
                  {"_update_time", "2021-05-03 08:00:00.000"},
                  {"_closing_time", "2021-05-05 00:00:00.000"}, {"_author", "Ann"},
                  {"_notes_count", 1}, {"_has_tasks", false}, {"_total_tasks", 0},
                  {"_completed_tasks", 0}, {"_labels", Json::array()}, {"_participants", {"Ann"}},
                  {"_assigne", user("Alice")}, {"_milestone_assigned", true},
                  // This server is an old one: it sends none of the newer fields.
                  {"_issue_type", "issue"}, {"_confidential", false}, {"_weight", nullptr},
                  {"_time_stats", nullptr}, {"_assignees", {user("Alice")}}, {"_closed_by", nullptr},
                  {"_due_date", nullptr}, {"_milestone_title", nullptr}, {"_author_username", "u"},
                  {"_author_id", 1}, {"_assignee_usernames", {"u"}}, {"_assignee_ids", {1}},
                  {"_web_url", nullptr}}));
  std::vector<std::string> activities, contents;
  for (const Json& n : issue["_issue_notes"]) {
    activities.push_back(n["_activity"]);
    contents.push_back(n["_content"]);
  }
  EXPECT_THAT(activities,
              ElementsAre("commented on", "unassigned", "assigned to", "Urgent", "Doing", "closed"));
  EXPECT_THAT(contents, ElementsAre("Looks good @bob", "unassigned @bob", "assigned to @alice",
                                    "added ~12 ~15 labels", "added ~12 ~15 labels", "closed"));
  EXPECT_EQ(issue["_issue_notes"][2],
            (Json{{"_content", "assigned to @alice"}, {"_notes_id", 2},
                  {"_timestamp", row_time}, {"_author", "Ann"}, {"_activity", "assigned to"},
                  {"_author_username", "u"}, {"_internal", false}}));
  EXPECT_EQ(issue["_issue_label_events"],
            (Json::array({{{"_label_name", "Urgent"}, {"_label_id", 12}, {"_author", "Ann"},
                           {"_timestamp", "2021-05-04 00:00:00.000"}, {"_action", "add"}},
                          {{"_label_name", "(deleted label)"}, {"_label_id", nullptr}, {"_author", "Ann"},
                           {"_timestamp", "2021-05-04 00:00:00.000"}, {"_action", "add"}}})));
  EXPECT_EQ(issue["_issue_label_changes"], example_issue()["resource_label_events"]);
  EXPECT_EQ(xes_events(xes_file(base)), csv_rows(csv_file(base)));
  EXPECT_THAT(read_file(xes_file(base)), HasSubstr("\n  <string key=\"concept:name\" value=\"Team Board\"/>\n"));
  EXPECT_THAT(progress_.lines,
              ElementsAre("saving json file at " + json_file(base).string(),
                          "saving csv file at " + csv_file(base).string(),
                          "saving xes file at " + xes_file(base).string()));
  EXPECT_THAT(progress_.details, ElementsAre("issue 1 of 1"));
}

TEST_F(GlProjectMinerTest, AsksGitLabInTheContractOrder) {
  test_support::ScopedEnv one_connection("QUARVEX_CONNECTIONS", "1");
  Json data = dataset();
  data["projects"][0]["issues"].push_back(issue(2));
  data["projects"][0]["milestones"] = {{{"id", 5}, {"project_id", 42}, {"title", "M"},
                                        {"state", "active"}, {"created_at", "2021-01-01T00:00:00.000Z"},
                                        {"updated_at", "2021-01-01T00:00:00Z"}, {"due_date", nullptr},
                                        {"start_date", nullptr}}};
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string p = "/api/v4/projects/42";
  auto issue_requests = [&](const std::string& iid) {
    const std::string i = p + "/issues/" + iid;
    // The issue's own fields come with the listing.
    return std::vector<std::string>{i + "/participants", i + "/notes?per_page=100&sort=asc",
                                    i + "/resource_label_events?per_page=100",
                                    i + "/resource_state_events?per_page=100",
                                    i + "/resource_milestone_events?per_page=100"};
  };
  std::vector<std::string> expected = {p + "/issues_statistics",
                                       // the count is the listing's: X-Total of its page 1
                                       p + "/repository/commits?per_page=100",
                                       p + "/issues/?per_page=100",
                                       // once for the whole project: every issue's notes read it
                                       p + "/labels?per_page=100"};
  for (const char* iid : {"1", "2"}) {
    auto part = issue_requests(iid);
    expected.insert(expected.end(), part.begin(), part.end());
  }
  const std::vector<std::string> rest = {p + "/merge_requests?state=all",
                                         p + "/merge_requests?state=merged",
                                         p + "/milestones?per_page=100",
                                         p + "/milestones/5/issues",
                                         p + "/events?per_page=100",
                                         p + "/members/all?per_page=100"};
  expected.insert(expected.end(), rest.begin(), rest.end());
  std::vector<std::string> seen = server_->targets();
  // Branches (listing and per-branch counts) come next, then the name, last.
  ASSERT_GT(seen.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + static_cast<long>(expected.size())),
            expected);
  for (auto it = seen.begin() + static_cast<long>(expected.size()); it != seen.end() - 1; ++it) {
    EXPECT_THAT(*it, HasSubstr(p + "/repository/"));
  }
  EXPECT_EQ(seen.back(), p);
}

// A state event as gitlab.com sends it (2024: no "closed" note is written any more).
Json state_event(int id, const std::string& state, const std::string& who, const std::string& at) {
  return {{"id", id},
          {"user", {{"id", 548513}, {"username", "u"}, {"name", who}, {"state", "active"}}},
          {"created_at", at},
          {"resource_type", "Issue"},
          {"resource_id", 152568900},
          {"state", state}};
}

Json milestone_event(int id, const std::string& action, const std::string& at) {
  return {{"id", id},
          {"user", user("Ann")},
          {"created_at", at},
          {"resource_type", "Issue"},
          {"resource_id", 152568900},
          {"milestone", {{"id", 3}, {"iid", 1}, {"title", "Sprint 1"}}},
          {"action", action}};
}

TEST_F(GlProjectMinerTest, CurrentServersCloseReopenAndMilestoneEventsBecomeRows) {
  Json current = issue(3, {note(1, false, "Done?")}, {label_event("add", {{"id", 12}, {"name", "Urgent"}})});
  current["resource_state_events"] = {state_event(7, "closed", "Moritz", "2024-09-03T14:43:10.947Z"),
                                      state_event(8, "reopened", "Ann", "2024-09-04T08:00:00.000+02:00")};
  current["resource_milestone_events"] = {milestone_event(9, "add", "2024-09-01T00:00:00.000Z"),
                                          milestone_event(10, "remove", "2024-09-05T00:00:00.000Z")};
  Json data = dataset();
  data["projects"][0]["issues"] = {current};
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  EXPECT_EQ(read_file(csv_file(base)),
            "ID,Activity,Time,Actor\r\n"
            "3,created,2021-05-01 10:30:45.678,Ann\r\n"
            "3,commented on,2021-05-02 10:00:00.000,Ann\r\n"
            "3,Urgent,2021-05-04 00:00:00.000,Ann\r\n"
            "3,closed,2024-09-03 14:43:10.947,Moritz\r\n"
            "3,reopened,2024-09-04 06:00:00.000,Ann\r\n"
            "3,changed milestone,2024-09-01 00:00:00.000,Ann\r\n"
            "3,changed milestone,2024-09-05 00:00:00.000,Ann\r\n");
  EXPECT_EQ(xes_events(xes_file(base)), csv_rows(csv_file(base)));
  const Json stored = mined_json(base)["_issues"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("_issue_id", "_general_info", "_issue_notes", "_issue_label_events",
                                "_issue_state_events", "_issue_milestone_events",
                                "_issue_label_changes"));
  EXPECT_EQ(stored["_issue_state_events"], current["resource_state_events"]);
  EXPECT_EQ(stored["_issue_milestone_events"], current["resource_milestone_events"]);
}

TEST_F(GlProjectMinerTest, AChangeToldByANoteAndAnEventGivesOneRow) {
  Json both = issue(4, {note(1, true, "closed", "Ann", "2021-05-02T10:00:00.000Z"),
                        note(2, true, "changed milestone to %3", "Ann", "2021-05-02T11:00:00.000Z")});
  both["resource_state_events"] = {state_event(1, "closed", "Ann", "2021-05-02T10:00:01.200Z"),
                                   state_event(2, "reopened", "Ann", "2021-05-02T10:30:00.000Z")};
  both["resource_milestone_events"] = {milestone_event(3, "add", "2021-05-02T11:00:00.000Z")};
  Json data = dataset();
  data["projects"][0]["issues"] = {both};
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  EXPECT_EQ(read_file(csv_file(base)),
            "ID,Activity,Time,Actor\r\n"
            "4,created,2021-05-01 10:30:45.678,Ann\r\n"
            "4,closed,2021-05-02 10:00:00.000,Ann\r\n"
            "4,changed milestone,2021-05-02 11:00:00.000,Ann\r\n"
            "4,reopened,2021-05-02 10:30:00.000,Ann\r\n");
  // The JSON event log keeps both records of each change.
  const Json stored = mined_json(base)["_issues"][0];
  EXPECT_EQ(stored["_issue_notes"].size(), 2u);
  EXPECT_EQ(stored["_issue_state_events"].size(), 2u);
  EXPECT_EQ(stored["_issue_milestone_events"].size(), 1u);
}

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
  Json old = issue(6, {ghost_comment, internal_comment,
                       note(3, true, "Added ~12 label", "Ann", "2016-10-04T16:18:57.786-04:00"),
                       note(4, true, "Removed ~15 label", "Ann", "2016-10-04T16:20:00.000-04:00"),
                       note(5, true, "Mentioned in commit 47d475d8625424bd37efd27f7097354306842b93", "Ann",
                            "2016-10-05T00:00:00.000Z"),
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
  server_->set_dataset(data);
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
  EXPECT_EQ(xes_events(xes_file(base)), csv_rows(csv_file(base)));

  const Json stored = mined_json(base)["_issues"][0];
  EXPECT_EQ(stored["_general_info"]["_author"], "Ghost User");
  EXPECT_EQ(stored["_general_info"]["_author_username"], "ghost");
  EXPECT_EQ(stored["_general_info"]["_author_id"], nullptr);
  std::vector<std::string> notes;
  for (const Json& n : stored["_issue_notes"]) {
    notes.push_back(n["_author"].get<std::string>() + "|" + n["_author_username"].get<std::string>() + "|" +
                    (n["_internal"].get<bool>() ? "internal" : "open"));
  }
  EXPECT_THAT(notes, ElementsAre("Ghost User|ghost|open", "Ann|u|internal", "Ann|u|open", "Ann|u|open",
                                 "Ann|u|open"));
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
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const std::string row_time = "2021-05-02 10:00:00.000";
  EXPECT_EQ(read_file(csv_file(base)), example_issue_csv(row_time));
  const Json stored = mined_json(base)["_issues"][0];
  EXPECT_EQ(stored["_issue_state_events"], nullptr);
  EXPECT_EQ(stored["_issue_milestone_events"], nullptr);
}

TEST_F(GlProjectMinerTest, TakesEveryPageOfStateEvents) {
  Json many = issue(5);
  many["resource_state_events"] = Json::array();
  for (int i = 0; i < 130; ++i) {
    many["resource_state_events"].push_back(
        state_event(i, i % 2 ? "reopened" : "closed", "Ann", "2022-01-01T00:00:00.000Z"));
  }
  Json data = dataset();
  data["projects"][0]["issues"] = {many};
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issues"][0]["_issue_state_events"],
            many["resource_state_events"]);
  auto targets = server_->targets();
  EXPECT_NE(std::find(targets.begin(), targets.end(),
                      "/api/v4/projects/42/issues/5/resource_state_events?page=2&per_page=100"),
            targets.end());
}

TEST_F(GlProjectMinerTest, ProjectWithoutIssuesGivesEmptyLists) {
  miner().collect_all_project_information("7");
  EXPECT_EQ(read_file(csv_file("Event_Logs_empty_7")), "ID,Activity,Time,Actor\r\n");
  EXPECT_THAT(read_file(json_file("Event_Logs_empty_7")), HasSubstr("\"_issues\": [],"));
  auto targets = server_->targets();
  EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                          [](const std::string& t) { return t.find("/labels") != std::string::npos; }),
            1);
  EXPECT_TRUE(progress_.details.empty());
}

TEST_F(GlProjectMinerTest, StoresEveryNoteOfALongIssueInOrder) {
  Json notes = Json::array();
  for (int i = 1; i <= 250; ++i) notes.push_back(note(i, false, "note " + std::to_string(i)));
  Json data = dataset();
  data["projects"][0]["issues"] = {issue(1, notes)};
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  const Json stored = mined_json("Event_Logs_Team Board_42")["_issues"][0]["_issue_notes"];
  ASSERT_EQ(stored.size(), 250u);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(stored[i]["_notes_id"], i + 1);
  auto targets = server_->targets();
  EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                          [](const std::string& t) { return t.find("/notes?") != std::string::npos; }),
            3);
}

TEST_F(GlProjectMinerTest, ReadsFieldsOfOlderServersAndQuotesCsvFields) {
  Json old_issue = issue(2, {note(9, true, "marked this issue as related to \"A, B\""),
                             note(10, true, "moved\nto #5")});
  for (const char* key : {"closed_at", "has_tasks", "task_completion_status"}) old_issue.erase(key);
  Json data = dataset();
  data["projects"][0]["issues"] = {old_issue};
  server_->set_dataset(data);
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
  server_->set_dataset(data);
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

TEST_F(GlProjectMinerTest, SortsMilestonesByInstantAndKeepsTies) {
  auto milestone = [](int id, const std::string& created) {
    return Json{{"id", id}, {"project_id", 42}, {"title", "M" + std::to_string(id)},
                {"state", "active"}, {"created_at", created}, {"updated_at", created},
                {"due_date", "2020-04-01"}, {"start_date", nullptr}, {"issues_count", id}};
  };
  Json data = dataset();
  data["projects"][0]["milestones"] = {milestone(1, "2020-03-05T09:30:00.000Z"),
                                       milestone(2, "2020-03-05T10:00:00.000+01:00"),
                                       milestone(3, "2020-03-05T09:00:00.000Z")};
  server_->set_dataset(data);
  miner();
  ApiConnectionService::get_instance().set_project_id("42");
  std::vector<std::int64_t> ids, counts;
  for (const auto& m : miner().collect_milestone_info()) {
    ids.push_back(m.id());
    counts.push_back(m.assigend_issues());
  }
  EXPECT_THAT(ids, ElementsAre(2, 3, 1));
  EXPECT_THAT(counts, ElementsAre(2, 3, 1));

  data["projects"][0]["milestones"][1]["created_at"] = "5 March";
  server_->set_dataset(data);
  EXPECT_THAT(error_of([&] { miner().collect_milestone_info(); }),
              HasSubstr("the milestones of project 42: field \"created_at\""));
}

TEST_F(GlProjectMinerTest, BuildsUserEventsFromPushesAndComments) {
  auto event = [](const std::string& action, Json extra) {
    Json e = {{"action_name", action}, {"target_type", nullptr},
              {"created_at", "2021-05-01T10:00:00.000+02:00"}, {"author", user("Ann")}};
    e.update(extra);
    return e;
  };
  Json data = dataset();
  data["projects"][0]["events"] = {
      event("commented on", {{"target_type", "Note"}, {"note", {{"noteable_type", "Issue"}}}}),
      event("pushed new", {{"push_data", {{"ref_type", "tag"}, {"ref", "v1"}, {"commit_count", 0}}}}),
      event("pushed to", {{"push_data", {{"ref_type", "branch"}, {"ref", "main"}, {"commit_count", 2}}}}),
      event("closed", {{"target_type", "Issue"}, {"note", {{"noteable_type", "Issue"}}}})};
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  const Json events = mined_json("Event_Logs_Team Board_42")["_user_events_statistic"];
  auto record = [](const char* action, Json target, Json ref, Json noteable, Json branch, Json count) {
    return Json{{"_action_name", action}, {"_target_type", target}, {"_ref_type", ref},
                {"_timestamp", "2021-05-01T10:00:00.000+02:00"}, {"_author", "Ann"},
                {"_noteable_type", noteable}, {"_branch", branch}, {"_commit_count", count}};
  };
  EXPECT_EQ(events, (Json::array({record("commented on", "Note", nullptr, "Issue", nullptr, nullptr),
                                  record("pushed new", nullptr, nullptr, nullptr, nullptr, nullptr),
                                  record("pushed to", nullptr, "branch", nullptr, "main", 2),
                                  record("closed", "Issue", nullptr, nullptr, nullptr, nullptr)})));
}

// As recorded from a self-managed server: push events without any target member, and a deleted author.
TEST_F(GlProjectMinerTest, EventsWithoutATargetOrWithADeletedAuthorAreMined) {
  Json push = {{"action_name", "pushed to"},
               {"created_at", "2018-04-10T10:00:00.000Z"},
               {"author", user("Ann")},
               {"push_data", {{"ref_type", "branch"}, {"ref", "main"}, {"commit_count", 1}}}};
  Json closed = {{"action_name", "closed"}, {"target_type", "Issue"},
                 {"created_at", "2018-04-11T10:00:00.000Z"}, {"author", nullptr}};
  Json created = {{"action_name", "pushed new"},
                  {"created_at", "2018-04-12T10:00:00.000Z"},
                  {"author", user("Ann")},
                  {"push_data", {{"ref_type", "branch"}, {"commit_count", 0}, {"action", "created"}}}};
  Json data = dataset();
  data["projects"][0]["events"] = {push, closed, created};
  server_->set_dataset(data);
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

TEST_F(GlProjectMinerTest, MiningTwiceReplacesTheFiles) {
  miner().collect_all_project_information("42");
  Json data = dataset();
  data["projects"][0]["issues"][0]["title"] = "Renamed";
  data["projects"][0]["issues"][0]["notes"] = Json::array();
  data["projects"][0]["issues"][0]["updated_at"] = "2021-06-01T00:00:00.000Z";
  server_->set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  EXPECT_EQ(mined_json(base)["_issues"][0]["_general_info"]["_title"], "Renamed");
  EXPECT_EQ(read_file(csv_file(base)),
            "ID,Activity,Time,Actor\r\n1,created,2021-05-01 10:30:45.678,Ann\r\n"
            "1,Urgent,2021-05-04 00:00:00.000,Ann\r\n1,(deleted label),2021-05-04 00:00:00.000,Ann\r\n");
  for (const char* folder : {"json", "csv"}) {
    auto entries = fs::directory_iterator(dir_ / "AnalysisResults/Event_Logs" / folder);
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1) << folder;
  }
}

TEST_F(GlProjectMinerTest, AFailureHalfwayLeavesTheOldFilesAlone) {
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const std::string old_json = read_file(json_file(base));
  const std::string old_csv = read_file(csv_file(base));

  struct Break {
    std::function<void(Json&)> change;
    std::string message;
  };
  const Break breaks[] = {
      {[](Json& p) { p["issues"].push_back(issue(2)); p["issues"][1].erase("title"); },
       "issue 2 of project 42: field \"title\" is missing"},
      {[](Json& p) { p["issues"][0]["notes"][2]["created_at"] = "yesterday"; },
       "the notes of issue 1 of project 42: field \"created_at\""},
      {[](Json& p) { p["issues"][0]["resource_label_events"][0].erase("user"); },
       "the label events of issue 1 of project 42: field \"user\" is missing"},
      {[](Json& p) { p["issues"][0]["resource_state_events"] = {{{"state", "closed"}, {"user", user("Ann")}, {"created_at", "3 Sep 2024"}}}; },
       "the state events of issue 1 of project 42: field \"created_at\""},
      {[](Json& p) { p["issues"][0]["resource_milestone_events"] = {{{"created_at", "2024-09-03T14:43:10.947Z"}}}; },
       "the milestone events of issue 1 of project 42: field \"user\" is missing"},
      {[](Json& p) { p["events"] = {{{"action_name", "closed"}}}; },
       "the events of project 42: field \"created_at\" is missing"},
  };
  for (const Break& b : breaks) {
    Json data = dataset();
    data["projects"][0]["issues"][0]["updated_at"] = "2021-06-01T00:00:00.000Z";
    b.change(data["projects"][0]);
    server_->set_dataset(data);
    EXPECT_THAT(error_of([&] { miner().collect_all_project_information("42"); }),
                HasSubstr(b.message));
    EXPECT_EQ(read_file(json_file(base)), old_json);
    EXPECT_EQ(read_file(csv_file(base)), old_csv);
  }
  // A project the server does not know: said so, nothing written.
  EXPECT_EQ(error_of([&] { miner().collect_all_project_information("99"); }),
            "Project 99 was not found on " + server_->base_url() + ", or the token cannot see it");
  auto entries = fs::directory_iterator(dir_ / "AnalysisResults/Event_Logs/json");
  EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1);
}

TEST_F(GlProjectMinerTest, ARunCutOffBetweenTheTwoFilesIsCompletedByTheNextStart) {
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  Json data = dataset();
  data["projects"][0]["issues"][0]["title"] = "Renamed";
  data["projects"][0]["issues"][0]["updated_at"] = "2021-06-01T00:00:00.000Z";
  server_->set_dataset(data);
  // The CSV log cannot be replaced: a folder with content holds its place.
  fs::remove(csv_file(base));
  fs::create_directories(csv_file(base) / "inside");
  const std::string message = error_of([&] { miner().collect_all_project_information("42"); });
  EXPECT_THAT(message, HasSubstr("Cannot replace file " + csv_file(base).string() + ": "));
  EXPECT_THAT(message, HasSubstr("replaced already: " + json_file(base).string()));
  EXPECT_EQ(mined_json(base)["_issues"][0]["_general_info"]["_title"], "Renamed");

  fs::remove_all(csv_file(base));
  GlProjectMiner next_start;
  EXPECT_EQ(read_file(csv_file(base)).substr(0, 24), "ID,Activity,Time,Actor\r\n");
  for (const char* folder : {"", "json", "csv"}) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "AnalysisResults/Event_Logs" / folder)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::Each(::testing::Not(::testing::StartsWith(".")))) << folder;
  }
}

// Moved or deleted between the listing and its requests: GitLab answers 404 for what it had.
TEST_F(GlProjectMinerTest, AnIssueGoneWhileMiningIsSkippedAndTheRestKept) {
  test_support::ScopedEnv one_connection("QUARVEX_CONNECTIONS", "1");
  Json data = dataset();
  for (int iid : {2, 3, 4}) data["projects"][0]["issues"].push_back(issue(iid, {note(iid * 10, false, "Hi")}));
  server_->set_dataset(data);
  server_->add_fault({.pattern = "issues/2/participants", .status = 404, .body = R"({"message":"404 Issue Not Found"})", .times = -1});
  server_->add_fault({.pattern = "issues/4/notes", .status = 404, .body = R"({"message":"404 Not found"})", .times = -1});
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const Json log = mined_json(base);
  std::vector<std::int64_t> iids;
  for (const Json& stored : log["_issues"]) iids.push_back(stored["_issue_id"].get<std::int64_t>());
  EXPECT_THAT(iids, ElementsAre(1, 3));
  EXPECT_EQ(read_file(csv_file(base)), example_issue_csv("2021-05-02 10:00:00.000") +
                                           "3,created,2021-05-01 10:30:45.678,Ann\r\n"
                                           "3,commented on,2021-05-02 10:00:00.000,Ann\r\n");
  EXPECT_EQ(xes_events(xes_file(base)), csv_rows(csv_file(base)));
  EXPECT_THAT(progress_.lines,
              ElementsAre("Skipped issue 2: it was moved or deleted while mining (404)",
                          "Skipped issue 4: it was moved or deleted while mining (404)",
                          HasSubstr(".json"), HasSubstr(".csv"), HasSubstr(".xes"), "Issues skipped: 2"));
}

Json statistics_counts(long long all) { return {{"all", all}, {"closed", 0}, {"opened", all}}; }

// GitLab refuses the issues of a project whose issue tracker is off (403), as it refuses a token
// without the rights: the project itself tells the two apart.
TEST_F(GlProjectMinerTest, AProjectWithItsIssueTrackerOffIsMinedWithoutIssues) {
  Json data = dataset();
  data["projects"][1]["issues_enabled"] = false;
  data["projects"][1]["issues_access_level"] = "disabled";
  data["projects"][1]["issues"] = {issue(1)};
  server_->set_dataset(data);
  miner().mine_group("3");
  EXPECT_THAT(progress_.lines,
              ElementsAre("Start mining project: 7", "Project 7 has its issue tracker switched off: mined without issues",
                          HasSubstr("Event_Logs_empty_7.json"), HasSubstr("Event_Logs_empty_7.csv"),
                          HasSubstr("Event_Logs_empty_7.xes"), "Start mining project: 42", HasSubstr(".json"),
                          HasSubstr(".csv"), HasSubstr(".xes")));
  const Json without_issues = mined_json("Event_Logs_empty_7");
  EXPECT_EQ(without_issues["_issues"], Json::array());
  EXPECT_EQ(without_issues["_issue_statistics"], statistics_counts(0));
  EXPECT_EQ(without_issues["_number_of_labels"], 3);
  EXPECT_EQ(without_issues["_members"][0]["username"], "ann");
  EXPECT_EQ(read_file(csv_file("Event_Logs_empty_7")), "ID,Activity,Time,Actor\r\n");
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issues"].size(), 1u);

  // Only the statistics refused: the listing is still asked, and its issues mined.
  server_->set_dataset(dataset());
  server_->add_fault({.pattern = "issues_statistics", .status = 403, .times = -1});
  miner().collect_all_project_information("42");
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issue_statistics"], statistics_counts(0));
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issues"].size(), 1u);
}

TEST_F(GlProjectMinerTest, AnIssueRefusalThatIsTheTokensStillStopsTheRun) {
  miner().collect_all_project_information("42");
  const std::string old_json = read_file(json_file("Event_Logs_Team Board_42"));
  const std::string refused = "GitLab at " + server_->base_url() + " refused the access token for GET ";
  const std::string rights = " (403 Forbidden): the token lacks the read_api scope or the rights for this project";
  struct Case {
    const char* what;
    std::vector<std::string> refused_patterns;
    std::string message;
  };
  const Case cases[] = {
      {"the project refused too", {"projects/42/issues", "projects/42$"},
       refused + "api/v4/projects/42/issues_statistics" + rights},
      {"the listing refused, the project too", {"projects/42/issues/", "projects/42$"},
       refused + "api/v4/projects/42/issues/?per_page=100" + rights},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_->clear_faults();
    for (const std::string& pattern : c.refused_patterns) {
      server_->add_fault({.pattern = pattern, .status = 403, .times = -1});
    }
    EXPECT_EQ(error_of([&] { miner().collect_all_project_information("42"); }), c.message);
    EXPECT_EQ(read_file(json_file("Event_Logs_Team Board_42")), old_json);
  }
  // A group goes no further than the refused project.
  server_->clear_faults();
  server_->add_fault({.pattern = "projects/7/issues", .status = 403, .times = -1});
  server_->add_fault({.pattern = "projects/7$", .status = 403, .times = -1});
  progress_.lines.clear();
  EXPECT_THAT(error_of([&] { miner().mine_group("3"); }), HasSubstr("403 Forbidden"));
  EXPECT_THAT(progress_.lines, ElementsAre("Start mining project: 7"));
}

TEST_F(GlProjectMinerTest, MinesAGroupInTheServersOrder) {
  miner().mine_group("3");
  EXPECT_THAT(progress_.lines,
              ElementsAre("Start mining project: 7", HasSubstr("Event_Logs_empty_7.json"),
                          HasSubstr("Event_Logs_empty_7.csv"), HasSubstr("Event_Logs_empty_7.xes"),
                          "Start mining project: 42", HasSubstr("Event_Logs_Team Board_42.json"),
                          HasSubstr("Event_Logs_Team Board_42.csv"),
                          HasSubstr("Event_Logs_Team Board_42.xes")));
  EXPECT_TRUE(fs::exists(csv_file("Event_Logs_Team Board_42")));
  progress_.lines.clear();
  miner().mine_group("4");
  EXPECT_TRUE(progress_.lines.empty());
}

TEST_F(GlProjectMinerTest, MinesIndividualProjectsAcrossServersWithTheirTokens) {
  Json other = dataset();
  other["token"] = "glpat-b";
  other["projects"][0]["name"] = "Other Board";
  FakeGitLab second(other);
  const std::string first_url = server_->base_url();
  write_tokens({{{"url", first_url}, {"token", kToken}}, {{"url", second.base_url()}, {"token", "glpat-b"}}});
  auto& mining = miner();
  mining.collect_all_individual_project_infos(
      {{{"url", first_url}, {"projectId", 42}}, {{"url", second.base_url()}, {"projectId", "42"}}});
  EXPECT_TRUE(fs::exists(json_file("Event_Logs_Team Board_42")));
  EXPECT_TRUE(fs::exists(csv_file("Event_Logs_Other Board_42")));
  for (const auto& request : server_->requests()) EXPECT_EQ(request.private_token, kToken);
  for (const auto& request : second.requests()) EXPECT_EQ(request.private_token, "glpat-b");
  EXPECT_FALSE(second.requests().empty());
  EXPECT_EQ(ApiConnectionService::get_instance().gl_home_url(), second.base_url());
  EXPECT_EQ(std::count(progress_.lines.begin(), progress_.lines.end(), "Start mining project: 42"), 2);

  // The middle entry's server has no token: the first is mined, the last is not.
  fs::remove_all(dir_ / "AnalysisResults/Event_Logs/json");
  fs::create_directory(dir_ / "AnalysisResults/Event_Logs/json");
  second.clear_log();
  const std::string unknown = "http://127.0.0.1:1/";
  EXPECT_EQ(error_of([&] {
              mining.collect_all_individual_project_infos({{{"url", first_url}, {"projectId", 42}},
                                                           {{"url", unknown}, {"projectId", 5}},
                                                           {{"url", second.base_url()}, {"projectId", 42}}});
            }),
            "No valid token found for GitLab Url: " + unknown);
  EXPECT_TRUE(fs::exists(json_file("Event_Logs_Team Board_42")));
  EXPECT_FALSE(fs::exists(json_file("Event_Logs_Other Board_42")));
  EXPECT_TRUE(second.requests().empty());
  EXPECT_EQ(ApiConnectionService::get_instance().gl_home_url(), first_url);
  platform().http.reset();  // before `second` stops, so it does not wait out a kept-alive connection
}


// Stopped at 2020-03-05 09:07:42 UTC; its "local" zone is UTC so the stamp is predictable.
class StoppedClock : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::time_point{std::chrono::seconds{1583399262}};
  }
  std::string format_local(std::chrono::system_clock::time_point t,
                           const char* pattern) const override {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc = *std::gmtime(&seconds);
    char buffer[128];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, pattern, &utc));
  }
};

// The record is stamped by the miner: records never read the clock themselves.
TEST_F(GlProjectMinerTest, TheEventLogIsStampedWithTheLocalTimeOfTheMining) {
  platform().clock = std::make_shared<StoppedClock>();
  miner().collect_all_project_information("42");
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_analysis_date"], "05/03/2020 09:07");
}

}  // namespace
}  // namespace quarvex
