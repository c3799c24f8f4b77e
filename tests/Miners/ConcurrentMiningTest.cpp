// Mining with several requests in flight and re-mining only what changed, against the fake
// server through the real client stack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "support/ConnectedFake.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/GitLabJson.hpp"
#include "support/ScopedEnv.hpp"
#include "support/StandardLogs.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"
#include "support/XesEvents.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test_support::bare_note;
using test_support::error_of;
using test_support::FakeGitLab;
using test_support::FixedClock;
using test_support::label_event;
using test_support::project;
using test_support::read_file;
using test_support::RecordingProgress;
using test_support::ScopedEnv;
using test_support::TempDir;
using test_support::user;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kToken = "glpat-pool";

// Issues differ in notes (issue 3 has two pages of them), label events and fields.
Json issue(int iid) {
  Json notes = Json::array();
  const int count = iid == 3 ? 130 : iid % 4;
  for (int n = 1; n <= count; ++n) {
    notes.push_back(n % 2 ? bare_note(iid * 1000 + n, true, "added ~1 label")
                          : bare_note(iid * 1000 + n, false, "comment " + std::to_string(n)));
  }
  Json events = Json::array();
  for (int e = 0; e < iid % 3; ++e) {
    events.push_back(label_event("add", {{"id", 1 + e}, {"name", "L" + std::to_string(1 + e)}}, e ? "Bo" : "Ann", e));
  }
  Json result = test_support::issue(iid, notes, events);
  result.erase("id");
  result["description"] = iid % 2 ? Json("text") : Json(nullptr);
  result["state"] = iid % 5 ? "opened" : "closed";
  result["user_notes_count"] = count;
  return result;
}

Json dataset(int issues) {
  Json list = Json::array();
  for (int iid = 1; iid <= issues; ++iid) list.push_back(issue(iid));
  Json board = project(42, "Board", list);
  board["labels"] = {{{"id", 1}, {"name", "L1"}}, {{"id", 2}, {"name", "L2"}}};
  board["members"] = {user("Ann")};
  board["commits"] = {{{"id", "c1"}, {"committed_date", "2021-05-01T00:00:00.000+00:00"}}};
  board["merge_requests"] = Json::array();
  return {{"token", kToken}, {"projects", {board}}};
}

// The project-level requests that follow the issue pass.
bool after_the_issues(const std::string& target) {
  static const std::regex pattern("projects/42/(merge_requests|milestones|events|members|repository/branches)");
  return std::regex_search(target, pattern);
}

class ConcurrentMiningTest : public ::testing::Test, protected test_support::ConnectedFake {
 protected:
  ConcurrentMiningTest() : ConnectedFake(dataset(12), kToken) {
    platform().clock = std::make_shared<FixedClock>("24/12/2026 10:00");
    connect();
    miner_ = std::make_unique<GlProjectMiner>();
  }

  // Mines project 42; empty when it completed, else the error's message.
  std::string mine_or_error() {
    server_.clear_log();
    progress_.lines.clear();
    progress_.details.clear();
    std::string error = error_of([&] { miner_->collect_all_project_information("42"); });
    return error == "(no error)" ? "" : error;
  }
  std::string files() const {
    std::string out;
    for (const char* folder : {"json", "csv", "xes", "ocel"}) {
      for (const auto& entry : fs::directory_iterator(dir_ / "AnalysisResults/Event_Logs" / folder)) {
        out += entry.path().filename().string() + "\n" + read_file(entry.path()) + "\n";
      }
    }
    return out;
  }
  // Mines 40 issues and returns the files; the runs after it mine everything again, slowly.
  std::string forty_issues_mined_then_slowed(milliseconds delay) {
    server_.set_dataset(dataset(40));
    EXPECT_EQ(mine_or_error(), "");
    miner_->set_full_mining(true);
    server_.set_answer_delay(delay);
    return files();
  }
  fs::path json_file() const { return dir_ / "AnalysisResults/Event_Logs/json/Event_Logs_Board_42.json"; }
  std::vector<std::string> sorted_targets() const {
    auto targets = server_.targets();
    std::sort(targets.begin(), targets.end());
    return targets;
  }
  // The iids that per-issue requests went to.
  std::vector<int> iids_asked() const {
    static const std::regex pattern("/issues/([0-9]+)");
    std::vector<int> iids;
    for (const std::string& target : server_.targets()) {
      std::smatch match;
      if (std::regex_search(target, match, pattern)) iids.push_back(std::stoi(match[1]));
    }
    std::sort(iids.begin(), iids.end());
    iids.erase(std::unique(iids.begin(), iids.end()), iids.end());
    return iids;
  }

  RecordingProgress progress_;
  std::unique_ptr<GlProjectMiner> miner_;
};

TEST_F(ConcurrentMiningTest, FilesAndRequestsAreTheSequentialRunsWhateverTheConnections) {
  miner_->set_full_mining(true);
  std::string sequential_files;
  std::vector<std::string> sequential_requests;
  {
    ScopedEnv one("QUARVEX_CONNECTIONS", "1");
    ASSERT_EQ(mine_or_error(), "");
    sequential_files = files();
    sequential_requests = sorted_targets();
    EXPECT_EQ(server_.most_at_once(), 1u);
  }
  server_.set_answer_delay(milliseconds(5));  // long enough for the connections to overlap
  for (int connections : {4, 16}) {
    SCOPED_TRACE(connections);
    ScopedEnv setting("QUARVEX_CONNECTIONS", std::to_string(connections));
    ASSERT_EQ(mine_or_error(), "");
    EXPECT_EQ(files(), sequential_files);
    EXPECT_EQ(sorted_targets(), sequential_requests);
    EXPECT_GT(server_.most_at_once(), 1u);
    EXPECT_LE(server_.most_at_once(), static_cast<std::size_t>(connections));
    EXPECT_GT(server_.connection_count(), 1u);
    ASSERT_EQ(progress_.details.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(progress_.details[i], "issue " + std::to_string(i + 1) + " of 12");
    }
  }
}

TEST_F(ConcurrentMiningTest, TheConnectionSettingIsBroughtIntoRange) {
  const std::pair<const char*, int> cases[] = {{"", 4},    {"7", 7},    {"0", 1}, {"-3", 1},
                                               {"99", 16}, {"four", 4}, {"4x", 4}};
  for (const auto& [text, expected] : cases) {
    ScopedEnv setting("QUARVEX_CONNECTIONS", text);
    EXPECT_EQ(mining_connections_from_environment(), expected) << text;
  }
}

TEST_F(ConcurrentMiningTest, ARetryAfterOnOneConnectionHoldsThemAll) {
  miner_->set_full_mining(true);
  ASSERT_EQ(mine_or_error(), "");
  const std::string clean = files();
  server_.set_answer_delay(milliseconds(10));
  server_.add_fault({.pattern = "issues/5/participants$", .status = 429, .retry_after = 1});
  ASSERT_EQ(mine_or_error(), "");
  EXPECT_EQ(files(), clean);

  const auto log = server_.requests();
  auto refused =
      std::find_if(log.begin(), log.end(), [](const auto& r) { return r.target.ends_with("issues/5/participants"); });
  ASSERT_NE(refused, log.end());
  const auto quiet_from = refused->at + milliseconds(100);
  const auto quiet_until = refused->at + milliseconds(900);
  for (const auto& request : log) {
    EXPECT_FALSE(request.at > quiet_from && request.at < quiet_until) << request.target << " came during the pause";
  }
  // Other connections went on after the pause, and the refused request was asked again.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [&](const auto& r) { return r.at >= quiet_until && r.connection != refused->connection; }));
  EXPECT_EQ(
      std::count_if(log.begin(), log.end(), [](const auto& r) { return r.target.ends_with("issues/5/participants"); }),
      2);
}

TEST_F(ConcurrentMiningTest, TheFirstFailureStopsTheRunAndLeavesTheOldFiles) {
  const std::string old_files = forty_issues_mined_then_slowed(milliseconds(30));
  server_.add_fault({.pattern = "issues/6/notes", .status = 500});
  EXPECT_EQ(mine_or_error(),
            "GET api/v4/projects/42/issues/6/notes?per_page=100&sort=asc answered 500 Internal Server Error");
  EXPECT_EQ(files(), old_files);

  const auto targets = server_.targets();
  auto failing = std::find_if(targets.begin(), targets.end(),
                              [](const std::string& t) { return t.find("issues/6/notes") != std::string::npos; });
  ASSERT_NE(failing, targets.end());
  // Only what other connections had under way when the failure came back (each at most one
  // request sent, one more while the answer travelled); a run that went on would ask hundreds.
  EXPECT_LE(targets.end() - failing - 1, 6);
  EXPECT_TRUE(std::none_of(failing, targets.end(), after_the_issues));
}

TEST_F(ConcurrentMiningTest, AStopMidwayLeavesTheEarlierFilesAndTheNextRunWorks) {
  const std::string old_files = forty_issues_mined_then_slowed(milliseconds(20));
  server_.clear_log();
  auto asked_for = [&](const std::string& part) {
    auto targets = server_.targets();
    return std::any_of(targets.begin(), targets.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  {
    StopSignal::Running mining(stop_signal(), "start_mining_project");
    auto run = std::async(std::launch::async, [&] { miner_->collect_all_project_information("42"); });
    for (int i = 0; i < 1000 && !asked_for("issues/10/"); ++i) std::this_thread::sleep_for(milliseconds(10));
    ASSERT_TRUE(asked_for("issues/10/"));
    stop_signal().request();
    EXPECT_EQ(error_of([&] { run.get(); }), "stopped at the user's request");
  }
  EXPECT_EQ(files(), old_files);
  EXPECT_FALSE(asked_for("issues/40/"));
  EXPECT_FALSE(asked_for("repository/branches"));  // the requests after the issue pass

  server_.set_answer_delay(milliseconds(0));
  ASSERT_EQ(mine_or_error(), "");
  EXPECT_EQ(progress_.details.back(), "issue 40 of 40");
  EXPECT_EQ(files(), old_files);  // the same server mined whole again
}

TEST_F(ConcurrentMiningTest, ReminingAsksOnlyForChangedAndNewIssues) {
  ASSERT_EQ(mine_or_error(), "");
  const long full_requests = static_cast<long>(server_.targets().size());

  Json changed = dataset(12);
  Json& issues = changed["projects"][0]["issues"];
  issues[1]["notes"].push_back(bare_note(77, false, "a new comment"));  // issue 2
  issues[1]["updated_at"] = "2021-06-01T09:00:00.000Z";
  issues[4]["title"] = "Renamed";  // issue 5
  issues[4]["updated_at"] = "2021-06-01T09:30:00.000+02:00";
  issues.erase(2);  // issue 3 is deleted
  issues.push_back(issue(13));
  server_.set_dataset(changed);

  ASSERT_EQ(mine_or_error(), "");
  EXPECT_THAT(iids_asked(), ElementsAre(2, 5, 13));
  EXPECT_THAT(progress_.lines, ::testing::Contains("Issues re-fetched: 3, reused: 9"));
  EXPECT_THAT(progress_.details, ElementsAre("issue 1 of 3", "issue 2 of 3", "issue 3 of 3"));
  const long remine_requests = static_cast<long>(server_.targets().size());
  EXPECT_LT(remine_requests, full_requests / 2);
  const std::string remined = files();
  EXPECT_THAT(remined, HasSubstr("\"_title\": \"Renamed\""));
  EXPECT_THAT(remined, HasSubstr("a new comment"));
  // The XES log tells the CSV's rows, the reused issues' as well as the fetched ones'.
  const fs::path logs = dir_ / "AnalysisResults/Event_Logs";
  const std::vector<ActivityRow> rows = test_support::csv_rows(logs / "csv/Event_Logs_Board_42.csv");
  EXPECT_EQ(test_support::xes_events(logs / "xes/Event_Logs_Board_42.xes"), test_support::in_time_order(rows));
  EXPECT_THAT(rows, ::testing::Contains(::testing::Field(&ActivityRow::issue_id, 13)));
  EXPECT_THAT(rows, ::testing::Not(::testing::Contains(::testing::Field(&ActivityRow::issue_id, 3))));
  // The OCEL log is written anew too: an event per row, the reused issues' included.
  const Json ocel = Json::parse(read_file(logs / "ocel/Event_Logs_Board_42.jsonocel"));
  EXPECT_EQ(ocel.at("events").size(), rows.size());

  // The same files as a full mine of the changed server.
  miner_->set_full_mining(true);
  ASSERT_EQ(mine_or_error(), "");
  EXPECT_EQ(iids_asked().size(), 12u);
  EXPECT_EQ(files(), remined);

  // Nothing changed since: no issue is asked for again.
  miner_->set_full_mining(false);
  ASSERT_EQ(mine_or_error(), "");
  EXPECT_TRUE(iids_asked().empty());
  EXPECT_TRUE(progress_.details.empty());
  EXPECT_EQ(files(), remined);
  test_support::expect_standard_logs(logs);
}

constexpr const char* kNoStateEvents = "\"_issue_state_events\": []";

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST_F(ConcurrentMiningTest, AStoredLogNestedWithinTheBoundIsReused) {
  ASSERT_EQ(mine_or_error(), "");
  std::string stored = read_file(json_file());
  const std::string assignee = "\"_assigne\": \"No assigne\"";
  stored.replace(stored.find(assignee), assignee.size(), "\"_assigne\": " + nested(200));
  std::ofstream(json_file(), std::ios::binary | std::ios::trunc) << stored;
  ASSERT_EQ(mine_or_error(), "");
  EXPECT_THAT(progress_.lines, ::testing::Contains("Issues re-fetched: 0, reused: 12"));
}

TEST_F(ConcurrentMiningTest, AStoredLogThatCannotBeUsedMeansAFullMine) {
  ASSERT_EQ(mine_or_error(), "");
  const std::string full = files();
  const std::string stored = read_file(json_file());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = stored;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string url_line = "\"_gitlab_url\": \"" + server_.base_url() + "\"";
  const std::map<std::string, std::string> damaged = {
      {"another server", replaced(url_line, "\"_gitlab_url\": \"https://gitlab.example.org/\"")},
      {"an older format", replaced(",\n    " + url_line, "")},
      {"cut short", stored.substr(0, stored.size() / 2)},
      {"empty", ""},
      {"another project", replaced("\"_project_id\": 42", "\"_project_id\": 43")},
      {"an issue of another shape", replaced("\"_notes_count\"", "\"_note_count\"")},
      {"a wrong type", replaced("\"_update_time\": \"2021-05-03 08:00:00.000\"", "\"_update_time\": 5")},
      {"nested deep in an assignee", replaced("\"_assigne\": \"No assigne\"", "\"_assigne\": " + nested(100000))},
      {"nested deep in a state event", replaced(kNoStateEvents, "\"_issue_state_events\": [" + nested(100000) + "]")},
      {"state events that are a text", replaced(kNoStateEvents, "\"_issue_state_events\": \"closed\"")},
      {"a state event of another shape", replaced(kNoStateEvents, "\"_issue_state_events\": [{\"state\": 5}]")},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    std::ofstream(json_file(), std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(mine_or_error(), "");
    EXPECT_EQ(iids_asked().size(), 12u);
    EXPECT_EQ(files(), full);
    EXPECT_THAT(progress_.lines, ::testing::Not(::testing::Contains(HasSubstr("reused"))));
  }
}

TEST_F(ConcurrentMiningTest, FullMiningComesFromTheEnvironment) {
  ASSERT_EQ(mine_or_error(), "");
  EXPECT_FALSE(miner_->full_mining());
  ScopedEnv full("QUARVEX_FULL_MINING", "1");
  GlProjectMiner forced;
  EXPECT_TRUE(forced.full_mining());
  server_.clear_log();
  forced.collect_all_project_information("42");
  EXPECT_EQ(iids_asked().size(), 12u);
}

}  // namespace
}  // namespace quarvex
