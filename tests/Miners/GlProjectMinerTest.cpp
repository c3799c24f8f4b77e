// The miner's files, their replacement and the order of its requests.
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
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/EventLog/EventLogName.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/SampleServer/SampleDataset.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/ScopedEnv.hpp"
#include "support/StandardLogs.hpp"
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
  EXPECT_THAT(
      keys, ElementsAre("_analysis_date", "_issue_statistics", "_total_commits", "_project_commits",
                        "_merge_requests_total", "_merge_requests_merged", "_number_of_labels", "_milestone_statistics",
                        "_user_events_statistic", "_issues", "_members", "_branch_info", "_gitlab_url"));
  EXPECT_EQ(log["_gitlab_url"], server_.base_url());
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
  EXPECT_EQ(issue["_general_info"], (Json{{"_iid", 1},
                                          {"_project_id", 42},
                                          {"_title", "Issue 1"},
                                          {"_description", "Text"},
                                          {"_state", "opened"},
                                          {"_creation_time", "2021-05-01 10:30:45.678"},
                                          {"_update_time", "2021-05-03 08:00:00.000"},
                                          {"_closing_time", "2021-05-05 00:00:00.000"},
                                          {"_author", "Ann"},
                                          {"_notes_count", 1},
                                          {"_has_tasks", false},
                                          {"_total_tasks", 0},
                                          {"_completed_tasks", 0},
                                          {"_labels", Json::array()},
                                          {"_participants", {"Ann"}},
                                          {"_assigne", user("Alice")},
                                          {"_milestone_assigned", true},
                                          // This server is an old one: it sends none of the newer fields.
                                          {"_issue_type", "issue"},
                                          {"_confidential", false},
                                          {"_weight", nullptr},
                                          {"_time_stats", nullptr},
                                          {"_assignees", {user("Alice")}},
                                          {"_closed_by", nullptr},
                                          {"_due_date", nullptr},
                                          {"_milestone_title", nullptr},
                                          {"_author_username", "u"},
                                          {"_author_id", 1},
                                          {"_assignee_usernames", {"u"}},
                                          {"_assignee_ids", {1}},
                                          {"_web_url", nullptr}}));
  std::vector<std::string> activities, contents;
  for (const Json& n : issue["_issue_notes"]) {
    activities.push_back(n["_activity"]);
    contents.push_back(n["_content"]);
  }
  EXPECT_THAT(activities, ElementsAre("commented on", "unassigned", "assigned to", "Urgent", "Doing", "closed"));
  EXPECT_THAT(contents, ElementsAre("Looks good @bob", "unassigned @bob", "assigned to @alice", "added ~12 ~15 labels",
                                    "added ~12 ~15 labels", "closed"));
  EXPECT_EQ(issue["_issue_notes"][2], (Json{{"_content", "assigned to @alice"},
                                            {"_notes_id", 2},
                                            {"_timestamp", row_time},
                                            {"_author", "Ann"},
                                            {"_activity", "assigned to"},
                                            {"_author_username", "u"},
                                            {"_internal", false}}));
  EXPECT_EQ(issue["_issue_label_events"], (Json::array({{{"_label_name", "Urgent"},
                                                         {"_label_id", 12},
                                                         {"_author", "Ann"},
                                                         {"_timestamp", "2021-05-04 00:00:00.000"},
                                                         {"_action", "add"}},
                                                        {{"_label_name", "(deleted label)"},
                                                         {"_label_id", nullptr},
                                                         {"_author", "Ann"},
                                                         {"_timestamp", "2021-05-04 00:00:00.000"},
                                                         {"_action", "add"}}})));
  EXPECT_EQ(issue["_issue_label_changes"], example_issue()["resource_label_events"]);
  EXPECT_EQ(xes_events(xes_file(base)), test_support::in_time_order(csv_rows(csv_file(base))));
  EXPECT_THAT(read_file(xes_file(base)), HasSubstr("\n  <string key=\"concept:name\" value=\"Team Board\"/>\n"));
  EXPECT_THAT(
      progress_.lines,
      ElementsAre("saving json file at " + json_file(base).string(), "saving csv file at " + csv_file(base).string(),
                  "saving xes file at " + xes_file(base).string(), "saving ocel file at " + ocel_file(base).string()));
  EXPECT_THAT(progress_.details, ElementsAre("issue 1 of 1"));

  // The OCEL log: the same rows, label rows linked to their label (a deleted one to none).
  const Json ocel = Json::parse(read_file(ocel_file(base)));
  std::vector<std::string> types, labels;
  for (const Json& event : ocel.at("events")) {
    types.push_back(event.at("type"));
    for (const Json& link : event.at("relationships")) {
      if (link.at("qualifier") == "label") labels.push_back(link.at("objectId"));
    }
  }
  EXPECT_THAT(types, ElementsAre("created", "commented on", "unassigned", "assigned to", "added label", "added label",
                                 "closed", "added label", "(deleted label)"));
  EXPECT_THAT(labels, ElementsAre("label:Urgent", "label:Doing", "label:Urgent"));
  test_support::expect_standard_logs(dir_ / "AnalysisResults/Event_Logs");
}

TEST_F(GlProjectMinerTest, AsksGitLabInTheContractOrder) {
  test_support::ScopedEnv one_connection("QUARVEX_CONNECTIONS", "1");
  Json data = dataset();
  data["projects"][0]["issues"].push_back(issue(2));
  data["projects"][0]["milestones"] = {{{"id", 5},
                                        {"project_id", 42},
                                        {"title", "M"},
                                        {"state", "active"},
                                        {"created_at", "2021-01-01T00:00:00.000Z"},
                                        {"updated_at", "2021-01-01T00:00:00Z"},
                                        {"due_date", nullptr},
                                        {"start_date", nullptr}}};
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  const std::string p = "/api/v4/projects/42";
  auto issue_requests = [&](const std::string& iid) {
    const std::string i = p + "/issues/" + iid;
    // The issue's own fields come with the listing.
    return std::vector<std::string>{
        i + "/participants", i + "/notes?per_page=100&sort=asc", i + "/resource_label_events?per_page=100",
        i + "/resource_state_events?per_page=100", i + "/resource_milestone_events?per_page=100"};
  };
  std::vector<std::string> expected = {p + "/issues_statistics",
                                       // the count is the listing's: X-Total of its page 1
                                       p + "/repository/commits?per_page=100", p + "/issues/?per_page=100",
                                       // once for the whole project: every issue's notes read it
                                       p + "/labels?per_page=100"};
  for (const char* iid : {"1", "2"}) {
    auto part = issue_requests(iid);
    expected.insert(expected.end(), part.begin(), part.end());
  }
  const std::vector<std::string> rest = {p + "/merge_requests?state=all", p + "/merge_requests?state=merged",
                                         p + "/milestones?per_page=100",  p + "/milestones/5/issues",
                                         p + "/events?per_page=100",      p + "/members/all?per_page=100"};
  expected.insert(expected.end(), rest.begin(), rest.end());
  std::vector<std::string> seen = server_.targets();
  // Branches (listing and per-branch counts) come next, then the name, last.
  ASSERT_GT(seen.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected);
  for (auto it = seen.begin() + static_cast<long>(expected.size()); it != seen.end() - 1; ++it) {
    EXPECT_THAT(*it, HasSubstr(p + "/repository/"));
  }
  EXPECT_EQ(seen.back(), p);
}

TEST_F(GlProjectMinerTest, CurrentServersCloseReopenAndMilestoneEventsBecomeRows) {
  Json current = issue(3, {note(1, false, "Done?")}, {label_event("add", {{"id", 12}, {"name", "Urgent"}})});
  current["resource_state_events"] = {state_event(7, "closed", "Moritz", "2024-09-03T14:43:10.947Z"),
                                      state_event(8, "reopened", "Ann", "2024-09-04T08:00:00.000+02:00")};
  current["resource_milestone_events"] = {milestone_event(9, "add", "2024-09-01T00:00:00.000Z"),
                                          milestone_event(10, "remove", "2024-09-05T00:00:00.000Z")};
  Json data = dataset();
  data["projects"][0]["issues"] = {current};
  server_.set_dataset(data);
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
  EXPECT_EQ(xes_events(xes_file(base)), test_support::in_time_order(csv_rows(csv_file(base))));
  const Json stored = mined_json(base)["_issues"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : stored.items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("_issue_id", "_general_info", "_issue_notes", "_issue_label_events",
                                "_issue_state_events", "_issue_milestone_events", "_issue_label_changes"));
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
  server_.set_dataset(data);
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

TEST_F(GlProjectMinerTest, TakesEveryPageOfStateEvents) {
  Json many = issue(5);
  many["resource_state_events"] = Json::array();
  for (int i = 0; i < 130; ++i) {
    many["resource_state_events"].push_back(
        state_event(i, i % 2 ? "reopened" : "closed", "Ann", "2022-01-01T00:00:00.000Z"));
  }
  Json data = dataset();
  data["projects"][0]["issues"] = {many};
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  EXPECT_EQ(mined_json("Event_Logs_Team Board_42")["_issues"][0]["_issue_state_events"], many["resource_state_events"]);
  auto targets = server_.targets();
  EXPECT_NE(std::find(targets.begin(), targets.end(),
                      "/api/v4/projects/42/issues/5/resource_state_events?page=2&per_page=100"),
            targets.end());
}

TEST_F(GlProjectMinerTest, ProjectWithoutIssuesGivesEmptyLists) {
  miner().collect_all_project_information("7");
  EXPECT_EQ(read_file(csv_file("Event_Logs_empty_7")), "ID,Activity,Time,Actor\r\n");
  EXPECT_THAT(read_file(json_file("Event_Logs_empty_7")), HasSubstr("\"_issues\": [],"));
  auto targets = server_.targets();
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
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  const Json stored = mined_json("Event_Logs_Team Board_42")["_issues"][0]["_issue_notes"];
  ASSERT_EQ(stored.size(), 250u);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(stored[i]["_notes_id"], i + 1);
  auto targets = server_.targets();
  EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                          [](const std::string& t) { return t.find("/notes?") != std::string::npos; }),
            3);
}

TEST_F(GlProjectMinerTest, SortsMilestonesByInstantAndKeepsTies) {
  auto milestone = [](int id, const std::string& created) {
    return Json{{"id", id},
                {"project_id", 42},
                {"title", "M" + std::to_string(id)},
                {"state", "active"},
                {"created_at", created},
                {"updated_at", created},
                {"due_date", "2020-04-01"},
                {"start_date", nullptr},
                {"issues_count", id}};
  };
  Json data = dataset();
  data["projects"][0]["milestones"] = {milestone(1, "2020-03-05T09:30:00.000Z"),
                                       milestone(2, "2020-03-05T10:00:00.000+01:00"),
                                       milestone(3, "2020-03-05T09:00:00.000Z")};
  server_.set_dataset(data);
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
  server_.set_dataset(data);
  EXPECT_THAT(error_of([&] { miner().collect_milestone_info(); }),
              HasSubstr("the milestones of project 42: field \"created_at\""));
}

TEST_F(GlProjectMinerTest, BuildsUserEventsFromPushesAndComments) {
  auto event = [](const std::string& action, Json extra) {
    Json e = {{"action_name", action},
              {"target_type", nullptr},
              {"created_at", "2021-05-01T10:00:00.000+02:00"},
              {"author", user("Ann")}};
    e.update(extra);
    return e;
  };
  Json data = dataset();
  data["projects"][0]["events"] = {
      event("commented on", {{"target_type", "Note"}, {"note", {{"noteable_type", "Issue"}}}}),
      event("pushed new", {{"push_data", {{"ref_type", "tag"}, {"ref", "v1"}, {"commit_count", 0}}}}),
      event("pushed to", {{"push_data", {{"ref_type", "branch"}, {"ref", "main"}, {"commit_count", 2}}}}),
      event("closed", {{"target_type", "Issue"}, {"note", {{"noteable_type", "Issue"}}}})};
  server_.set_dataset(data);
  miner().collect_all_project_information("42");
  const Json events = mined_json("Event_Logs_Team Board_42")["_user_events_statistic"];
  auto record = [](const char* action, Json target, Json ref, Json noteable, Json branch, Json count) {
    return Json{{"_action_name", action}, {"_target_type", target},
                {"_ref_type", ref},       {"_timestamp", "2021-05-01T10:00:00.000+02:00"},
                {"_author", "Ann"},       {"_noteable_type", noteable},
                {"_branch", branch},      {"_commit_count", count}};
  };
  EXPECT_EQ(events, (Json::array({record("commented on", "Note", nullptr, "Issue", nullptr, nullptr),
                                  record("pushed new", nullptr, nullptr, nullptr, nullptr, nullptr),
                                  record("pushed to", nullptr, "branch", nullptr, "main", 2),
                                  record("closed", "Issue", nullptr, nullptr, nullptr, nullptr)})));
}

TEST_F(GlProjectMinerTest, MiningTwiceReplacesTheFiles) {
  miner().collect_all_project_information("42");
  Json data = dataset();
  data["projects"][0]["issues"][0]["title"] = "Renamed";
  data["projects"][0]["issues"][0]["notes"] = Json::array();
  data["projects"][0]["issues"][0]["updated_at"] = "2021-06-01T00:00:00.000Z";
  server_.set_dataset(data);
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

// Names a server may give that no file name can hold as they are: a NUL that once cut the path
// (so that 42 and 43 shared one file) and 80 CJK characters (240 bytes).
TEST_F(GlProjectMinerTest, ProjectsWithControlCharactersOrLongNamesGetFilesOfTheirOwn) {
  using namespace std::string_literals;
  std::string cjk;
  for (int i = 0; i < 80; ++i) cjk += "\u6f22";
  Json data = dataset();
  data["projects"] = {project(42, "Team\0A"s, {example_issue()}), project(43, "Team\0B"s, Json::array()),
                      project(44, cjk, {example_issue()})};
  server_.set_dataset(data);
  for (const char* id : {"42", "43", "44"}) miner().collect_all_project_information(id);
  EXPECT_EQ(mined_json("Event_Logs_TeamA_42")["_issues"].size(), 1u);
  EXPECT_EQ(mined_json("Event_Logs_TeamB_43")["_issues"].size(), 0u);
  const std::string long_base = event_log_base_name(cjk, 44);
  EXPECT_EQ(mined_json(long_base)["_issues"].size(), 1u);
  EXPECT_TRUE(fs::exists(csv_file(long_base)));
  EXPECT_TRUE(fs::exists(xes_file(long_base)));
  auto entries = fs::directory_iterator(dir_ / "AnalysisResults/Event_Logs/json");
  EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 3);
}

TEST_F(GlProjectMinerTest, AFailureHalfwayLeavesTheOldFilesAlone) {
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  const std::string old_json = read_file(json_file(base));
  const std::string old_csv = read_file(csv_file(base));
  const std::string old_ocel = read_file(ocel_file(base));

  struct Break {
    std::function<void(Json&)> change;
    std::string message;
  };
  const Break breaks[] = {
      {[](Json& p) {
         p["issues"].push_back(issue(2));
         p["issues"][1].erase("title");
       },
       "issue 2 of project 42: field \"title\" is missing"},
      {[](Json& p) { p["issues"][0]["notes"][2]["created_at"] = "yesterday"; },
       "the notes of issue 1 of project 42: field \"created_at\""},
      {[](Json& p) { p["issues"][0]["resource_label_events"][0].erase("user"); },
       "the label events of issue 1 of project 42: field \"user\" is missing"},
      {[](Json& p) {
         p["issues"][0]["resource_state_events"] = {
             {{"state", "closed"}, {"user", user("Ann")}, {"created_at", "3 Sep 2024"}}};
       },
       "the state events of issue 1 of project 42: field \"created_at\""},
      {[](Json& p) {
         p["issues"][0]["resource_milestone_events"] = {{{"created_at", "2024-09-03T14:43:10.947Z"}}};
       },
       "the milestone events of issue 1 of project 42: field \"user\" is missing"},
      {[](Json& p) {
         p["events"] = {{{"action_name", "closed"}}};
       },
       "the events of project 42: field \"created_at\" is missing"},
  };
  for (const Break& b : breaks) {
    Json data = dataset();
    data["projects"][0]["issues"][0]["updated_at"] = "2021-06-01T00:00:00.000Z";
    b.change(data["projects"][0]);
    server_.set_dataset(data);
    EXPECT_THAT(error_of([&] { miner().collect_all_project_information("42"); }), HasSubstr(b.message));
    EXPECT_EQ(read_file(json_file(base)), old_json);
    EXPECT_EQ(read_file(csv_file(base)), old_csv);
    EXPECT_EQ(read_file(ocel_file(base)), old_ocel);
  }
  // A project the server does not know: said so, nothing written.
  EXPECT_EQ(error_of([&] { miner().collect_all_project_information("99"); }),
            "Project 99 was not found on " + server_.base_url() + ", or the token cannot see it");
  auto entries = fs::directory_iterator(dir_ / "AnalysisResults/Event_Logs/json");
  EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1);
}

TEST_F(GlProjectMinerTest, ARunCutOffBetweenTheTwoFilesIsCompletedByTheNextStart) {
  miner().collect_all_project_information("42");
  const std::string base = "Event_Logs_Team Board_42";
  Json data = dataset();
  data["projects"][0]["issues"][0]["title"] = "Renamed";
  data["projects"][0]["issues"][0]["updated_at"] = "2021-06-01T00:00:00.000Z";
  server_.set_dataset(data);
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
  // The OCEL log, last in the journal, is the new one too.
  EXPECT_THAT(read_file(ocel_file(base)), HasSubstr("\"value\":\"Renamed\""));
  for (const char* folder : {"", "json", "csv", "xes", "ocel"}) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "AnalysisResults/Event_Logs" / folder)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::Each(::testing::Not(::testing::StartsWith(".")))) << folder;
  }
}

// Someone who owns the folder plants a journal naming the user's files: none of them is moved.
TEST_F(GlProjectMinerTest, AJournalNamingFilesOutsideTheEventLogsIsReportedAndLeftAlone) {
  miner().collect_all_project_information("42");
  const fs::path logs = dir_ / "AnalysisResults/Event_Logs";
  std::ofstream(dir_ / "token_info.json") << "users own";
  std::ofstream(logs / "json/theirs") << "planted";
  const Json entries = Json::array({Json::array({(dir_ / "token_info.json").string(), (logs / "json/stolen").string()}),
                                    Json::array({"json/theirs", "../../token_info.json"})});
  std::ofstream(logs / ".Event_Logs_x_7.replacing") << entries.dump();

  progress_.lines.clear();
  GlProjectMiner next_start;
  ASSERT_EQ(progress_.lines.size(), 1u);
  EXPECT_THAT(progress_.lines[0],
              HasSubstr("The replacement journal " + (logs / ".Event_Logs_x_7.replacing").string()));
  EXPECT_EQ(read_file(dir_ / "token_info.json"), "users own");
  EXPECT_EQ(read_file(logs / "json/theirs"), "planted");
  EXPECT_FALSE(fs::exists(logs / "json/stolen"));
  EXPECT_TRUE(fs::exists(logs / ".Event_Logs_x_7.replacing"));
}

TEST_F(GlProjectMinerTest, MinesAGroupInTheServersOrder) {
  miner().mine_group("3");
  EXPECT_THAT(progress_.lines,
              ElementsAre("Start mining project: 7", HasSubstr("Event_Logs_empty_7.json"),
                          HasSubstr("Event_Logs_empty_7.csv"), HasSubstr("Event_Logs_empty_7.xes"),
                          HasSubstr("Event_Logs_empty_7.jsonocel"), "Start mining project: 42",
                          HasSubstr("Event_Logs_Team Board_42.json"), HasSubstr("Event_Logs_Team Board_42.csv"),
                          HasSubstr("Event_Logs_Team Board_42.xes"), HasSubstr("Event_Logs_Team Board_42.jsonocel")));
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
  const std::string first_url = server_.base_url();
  write_tokens({{{"url", first_url}, {"token", kToken}}, {{"url", second.base_url()}, {"token", "glpat-b"}}});
  auto& mining = miner();
  mining.collect_all_individual_project_infos(
      {{{"url", first_url}, {"projectId", 42}}, {{"url", second.base_url()}, {"projectId", "42"}}});
  EXPECT_TRUE(fs::exists(json_file("Event_Logs_Team Board_42")));
  EXPECT_TRUE(fs::exists(csv_file("Event_Logs_Other Board_42")));
  for (const auto& request : server_.requests()) EXPECT_EQ(request.private_token, kToken);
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
  std::string format_local(std::chrono::system_clock::time_point t, const char* pattern) const override {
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

// The sample server's projects: each trace of the XES log in time order (its rows are not), and
// every log valid against the standards.
TEST_F(GlProjectMinerTest, TheSampleProjectsGiveTimeOrderedLogsThatMeetTheStandards) {
  const Json sample = sample_dataset(server_.base_url());
  server_.set_dataset(sample);
  write_tokens(Json::array({{{"url", server_.base_url()}, {"token", sample.at("token")}}}));
  for (const Json& project : sample.at("projects")) {
    const std::string id = std::to_string(project.at("id").get<std::int64_t>());
    miner().collect_all_project_information(id);
    const std::string base = "Event_Logs_" + project.at("name").get<std::string>() + "_" + id;
    const std::vector<ActivityRow> rows = csv_rows(csv_file(base));
    EXPECT_NE(test_support::in_time_order(rows), rows) << base << ": its rows are in time order already";
    EXPECT_EQ(xes_events(xes_file(base)), test_support::in_time_order(rows)) << base;
    EXPECT_EQ(Json::parse(read_file(ocel_file(base))).at("events").size(), rows.size()) << base;
  }
  test_support::expect_standard_logs(dir_ / "AnalysisResults/Event_Logs");
}

}  // namespace
}  // namespace quarvex
