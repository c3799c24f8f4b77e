#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/DurationText.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/Analysers/IssueTable.hpp"
#include "Quarvex/Analysers/TimeFigures.hpp"
#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/StatisticNumbers.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"

namespace quarvex {
namespace {

using namespace test_support;
using ::testing::AllOf;
using ::testing::HasSubstr;

Json milestone_event(const std::string& action, const std::string& title) {
  return {{"id", 1}, {"action", action}, {"milestone", {{"id", 2}, {"title", title}}}, {"created_at", "x"}};
}

// Closed after 60 h, assigned after 2.5 h; open and never assigned; assigned at creation, its
// milestone told only by a note; closed after 90 s, its first note an unassignment.
Json fixture_issues() {
  Json first = issue({{"_iid", 1},
                      {"_title", "Fix <img src=x onerror=alert(1)> & \"crash\""},
                      {"_state", "closed"},
                      {"_closing_time", "2024-01-03 12:00:00.000"},
                      {"_update_time", "2024-01-03 12:00:00.000"},
                      {"_assigne", assignee("Bo")},
                      {"_labels", {"bug", "ui"}},
                      {"_participants", {"Ann", "Bo"}},
                      {"_notes_count", 3},
                      {"_milestone_assigned", true}},
                     {note("commented on", "2024-01-01 01:00:00.000"), note("assigned to", "2024-01-01 02:30:00.000"),
                      note("assigned to", "2024-01-02 00:00:00.000")});
  first["_issue_milestone_events"] = {milestone_event("add", "v1"), milestone_event("remove", "v1"),
                                      milestone_event("add", "v2")};
  Json second = issue({{"_iid", 2}, {"_creation_time", "2024-02-01 08:00:00.000"}});
  Json third = issue({{"_iid", 3},
                      {"_assigne", assignee("Cy")},
                      {"_milestone_assigned", true},
                      {"_web_url", "https://gitlab.example.com/other/place/-/issues/3"}},
                     {note("changed milestone", "2024-01-05 00:00:00.000", "changed milestone to %\"Sprint 4\"")});
  third["_issue_milestone_events"] = nullptr;
  Json fourth = issue({{"_iid", 4}, {"_state", "closed"}, {"_closing_time", "2024-01-01 00:01:30.000"}},
                      {note("unassigned", "2024-01-01 00:01:00.000"), note("assigned to", "2024-01-01 00:01:10.000")});
  return Json::array({first, second, third, fourth});
}

const IssueAddresses kAddresses{"http://127.0.0.1:8080/", "team/board"};

TEST(IssueTable, RowsFollowTheStoredIssues) {
  const Json rows = IssueTable::rows(event_log(fixture_issues()), kAddresses);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (Json{{"iid", 1},
                           {"title", "Fix <img src=x onerror=alert(1)> & \"crash\""},
                           {"state", "closed"},
                           {"author", "Ann"},
                           {"assignee", "Bo"},
                           {"labels", {"bug", "ui"}},
                           {"milestone", "v2"},
                           {"participants", {"Ann", "Bo"}},
                           {"created_at", "2024-01-01T00:00:00.000+00:00"},
                           {"updated_at", "2024-01-03T12:00:00.000+00:00"},
                           {"closed_at", "2024-01-03T12:00:00.000+00:00"},
                           {"hours_to_close", 60.0},
                           {"hours_to_first_assignment", 2.5},
                           {"notes_count", 3},
                           {"web_url", "http://127.0.0.1:8080/team/board/-/issues/1"},
                           {"events",
                            {{{"action", "opened"}, {"person", "Ann"}, {"at", "2024-01-01T00:00:00.000+00:00"}},
                             {{"action", "commented on"}, {"person", "Someone"}, {"at", "2024-01-01T01:00:00.000+00:00"}}}},
                           {"issue_type", "issue"},
                           {"confidential", false}}));
  EXPECT_EQ(rows[1]["assignee"], nullptr);
  EXPECT_EQ(rows[1]["milestone"], nullptr);
  EXPECT_EQ(rows[1]["closed_at"], nullptr);
  EXPECT_EQ(rows[1]["hours_to_close"], nullptr);
  EXPECT_EQ(rows[1]["hours_to_first_assignment"], nullptr);
  EXPECT_EQ(rows[1]["created_at"], "2024-02-01T08:00:00.000+00:00");
  EXPECT_EQ(rows[2]["hours_to_first_assignment"], 0.0);
  EXPECT_EQ(rows[2]["milestone"], "Sprint 4");
  EXPECT_EQ(rows[2]["web_url"], "https://gitlab.example.com/other/place/-/issues/3");
  EXPECT_EQ(rows[3]["hours_to_first_assignment"], 0.0);
  EXPECT_DOUBLE_EQ(rows[3]["hours_to_close"].get<double>(), 90.0 / 3600);
}

// The table's durations are the very ones behind the analysis' medians and means.
// The events the per-person bars count, each with its person and time: closes and reopens by the
// state events where the server kept any, else by the notes; comments by their notes.
TEST(IssueTable, EventsTellWhoOpenedClosedReopenedAndCommented) {
  auto by = [](const std::string& activity, const std::string& time, const std::string& author) {
    Json stored = note(activity, time);
    stored["_author"] = author;
    return stored;
  };
  Json with_states = issue({{"_author", "Ann"}}, {by("commented on", "2024-01-02 09:00:00.000", "Bo"),
                                                  by("closed", "2024-01-03 00:00:00.000", "Noted"),
                                                  by("commented on", "2024-01-05 00:00:00.000", "Cy")});
  with_states["_issue_state_events"] = {
      {{"state", "closed"}, {"created_at", "2024-01-04T01:00:00.000+01:00"}, {"user", {{"name", "Bo"}}}},
      {{"state", "reopened"}, {"created_at", "2024-01-04T12:00:00.000Z"}, {"user", {{"name", "Ann"}}}},
      {{"state", "opened"}, {"created_at", "2024-01-01T00:00:00.000Z"}, {"user", {{"name", "Ann"}}}},
      {{"state", "closed"}, {"created_at", "2024-01-06T00:00:00.000Z"}, {"user", nullptr}}};
  Json by_notes = issue({{"_author", "Dee"}}, {by("closed", "2024-01-02 00:00:00.000", "Eve"),
                                               by("reopened", "2024-01-03 00:00:00.000", "Dee")});
  by_notes["_issue_state_events"] = Json::array();  // brought over from another tracker
  const Json rows = IssueTable::rows(event_log(Json::array({with_states, by_notes})), kAddresses);
  auto events = [&](std::size_t row) {
    std::vector<std::string> told;
    for (const auto& e : rows[row]["events"]) {
      told.push_back(e["action"].get<std::string>() + " " + (e["person"].is_null() ? "?" : e["person"].get<std::string>()) +
                     " " + e["at"].get<std::string>().substr(0, 16));
    }
    return told;
  };
  EXPECT_EQ(events(0), (std::vector<std::string>{
                           "opened Ann 2024-01-01T00:00", "commented on Bo 2024-01-02T09:00", "closed Bo 2024-01-04T00:00",
                           "reopened Ann 2024-01-04T12:00", "commented on Cy 2024-01-05T00:00", "closed ? 2024-01-06T00:00"}));
  EXPECT_EQ(events(1), (std::vector<std::string>{"opened Dee 2024-01-01T00:00", "closed Eve 2024-01-02T00:00",
                                                 "reopened Dee 2024-01-03T00:00"}));
}

TEST(IssueTable, DurationsAreTheAnalysisOwn) {
  const Json issues = fixture_issues();
  const Json rows = IssueTable::rows(event_log(issues), kAddresses);
  auto seconds_of = [&](const char* key) {
    std::vector<double> seconds;
    for (const auto& row : rows) {
      if (!row[key].is_null()) seconds.push_back(row[key].get<double>() * 3600);
    }
    return seconds;
  };
  const auto closing = time_figures::closing_time_analysis(issues);
  const auto assignment = time_figures::assignment_time_analysis(issues);
  const struct {
    std::vector<double> seconds;
    TimeAnalysisResults figures;
  } cases[] = {{seconds_of("hours_to_close"), closing}, {seconds_of("hours_to_first_assignment"), assignment}};
  for (const auto& c : cases) {
    ASSERT_FALSE(c.seconds.empty());
    EXPECT_EQ(duration_text(median_of(c.seconds)), c.figures.median_time());
    EXPECT_EQ(duration_text(mean_of(c.seconds)), c.figures.mean_time());
  }
  EXPECT_EQ(closing.median_time(), "1.0 day(s)");       // (60 h + 90 s) / 2
  EXPECT_EQ(assignment.mean_time(), "50.0 minute(s)");  // (2.5 h + 0 + 0) / 3
}

TEST(IssueTable, MilestoneTitleComesFromTheEventsThenTheNotes) {
  struct Case {
    const char* what;
    bool assigned;
    Json events;
    std::vector<Json> notes;
    Json title;
  };
  const Case cases[] = {
      {"in none", false, Json::array({milestone_event("add", "v1")}), {}, nullptr},
      {"the last added", true, Json::array({milestone_event("add", "v1"), milestone_event("add", "v2")}), {}, "v2"},
      {"removing another keeps it",
       true,
       Json::array({milestone_event("add", "v1"), milestone_event("remove", "v0")}),
       {},
       "v1"},
      {"a bare reference",
       true,
       nullptr,
       {note("changed milestone", "2024-01-01 00:00:00.000", "changed milestone to %v1.0 and more")},
       "v1.0"},
      {"the last note",
       true,
       nullptr,
       {note("changed milestone", "2024-01-01 00:00:00.000", "changed milestone to %\"A B\""),
        note("changed milestone", "2024-01-02 00:00:00.000", "changed milestone to %\"C\"")},
       "C"},
      {"events all removed, no note",
       true,
       Json::array({milestone_event("add", "v1"), milestone_event("remove", "v1")}),
       {},
       ""},
      {"told nowhere", true, nullptr, {note("commented on")}, ""},
  };
  for (const auto& c : cases) {
    Json stored = issue({{"_milestone_assigned", c.assigned}}, c.notes);
    stored["_issue_milestone_events"] = c.events;
    EXPECT_EQ(IssueTable::milestone(stored), c.title) << c.what;
  }
}

// Issues stored before the type and confidentiality were kept read as plain, open ones.
TEST(IssueTable, RowsTellTheTypeAndTheConfidentiality) {
  const Json issues = {issue({{"_iid", 1}}), issue({{"_iid", 2}, {"_issue_type", "incident"}, {"_confidential", true}}),
                       issue({{"_iid", 3}, {"_issue_type", "task"}, {"_confidential", false}})};
  std::vector<Json> shown;
  for (const Json& row : IssueTable::rows(event_log(issues), kAddresses)) {
    shown.push_back({row["issue_type"], row["confidential"], row.items().begin().key(), std::prev(row.end()).key()});
  }
  EXPECT_EQ(shown, (std::vector<Json>{{"issue", false, "iid", "confidential"},
                                      {"incident", true, "iid", "confidential"},
                                      {"task", false, "iid", "confidential"}}));
}

// The recorded note of gitlab.com names the project's milestone by its iid.
TEST(IssueTable, MilestoneNotesNamingAnIidReadTheStoredMilestones) {
  auto stored_milestone = [](const Json& iid, const std::string& title) {
    Json m = milestone("active", nullptr, nullptr, 1);
    m["_title"] = title;
    if (!iid.is_null()) m["_iid"] = iid;
    return m;
  };
  const Json recorded = {stored_milestone(2, "1.1.0"), stored_milestone(1, "1.0.0")};
  const Json before_iids = {stored_milestone(nullptr, "1.1.0"), stored_milestone(nullptr, "1.0.0")};
  struct Case {
    const char* what;
    Json milestones;
    std::string note;
    Json general;  // extra general-info keys
    Json title;
  };
  const Case cases[] = {
      {"by iid", recorded, "changed milestone to %2", Json::object(), "1.1.0"},
      {"a log from before the iids", before_iids, "changed milestone to %2", Json::object(), ""},
      {"a number that is a title", Json::array({stored_milestone(7, "2024")}), "changed milestone to %2024",
       Json::object(), "2024"},
      {"a quoted number is a title", recorded, "changed milestone to %\"2\"", Json::object(), "2"},
      {"the issue's own title wins", recorded, "changed milestone to %2", {{"_milestone_title", "1.0.0"}}, "1.0.0"},
  };
  for (const Case& c : cases) {
    Json stored =
        issue({{"_milestone_assigned", true}}, {note("changed milestone", "2019-11-28 08:45:02.329", c.note)});
    for (const auto& [key, value] : c.general.items()) stored["_general_info"][key] = value;
    EXPECT_EQ(IssueTable::milestone(stored, c.milestones), c.title) << c.what;
    EXPECT_EQ(
        IssueTable::rows(event_log(Json::array({stored}), Json::array(), c.milestones), kAddresses)[0]["milestone"],
        c.title)
        << c.what;
  }
  // Named by the issue, over its events too.
  Json both = issue({{"_milestone_assigned", true}, {"_milestone_title", "1.0.0"}});
  both["_issue_milestone_events"] = Json::array({milestone_event("add", "older")});
  EXPECT_EQ(IssueTable::milestone(both), "1.0.0");
}

TEST(IssueTable, OnlyWebAddressesBecomeLinks) {
  struct Case {
    const char* what;
    Json stored;  // the general info's _web_url, or null for none
    IssueAddresses addresses;
    Json url;
  };
  const Case cases[] = {
      {"built", nullptr, {"https://git.example.org/", "a/b"}, "https://git.example.org/a/b/-/issues/7"},
      {"server without its slash",
       nullptr,
       {"https://git.example.org", "a/b"},
       "https://git.example.org/a/b/-/issues/7"},
      {"odd path characters encoded", nullptr, {"http://h/", "a b/c\"d"}, "http://h/a%20b/c%22d/-/issues/7"},
      {"no project path", nullptr, {"https://git.example.org/", std::nullopt}, nullptr},
      {"a server that is no web address", nullptr, {"ftp://h/", "a/b"}, nullptr},
      {"stored", "HTTPS://other/x/-/issues/7", {"https://git.example.org/", "a/b"}, "HTTPS://other/x/-/issues/7"},
      {"stored script", "javascript:alert(1)", {"https://git.example.org/", "a/b"}, nullptr},
      {"stored bare scheme", "https://", {"https://git.example.org/", "a/b"}, nullptr},
  };
  for (const auto& c : cases) {
    Json info = issue({{"_iid", 7}})["_general_info"];
    if (!c.stored.is_null()) info["_web_url"] = c.stored;
    EXPECT_EQ(IssueTable::web_url(info, c.addresses), c.url) << c.what;
  }
}

class IssueTableCommand : public ::testing::Test {
 protected:
  IssueTableCommand() {
    platform().http = std::make_shared<CurlHttpClient>();
    std::ofstream("token_info.json") << Json::array({{{"url", server_.base_url()}, {"token", "tok"}}}).dump();
    start_services();
    std::filesystem::create_directories("AnalysisResults/Event_Logs/json");
    registry_.call("setupApi", {server_.base_url(), "most"}, sink_);
  }
  ~IssueTableCommand() override { platform().http.reset(); }

  static Json dataset() {
    return {{"token", "tok"},
            {"projects",
             {{{"id", 7}, {"name", "board"}, {"path_with_namespace", "team/board"}}, {{"id", 8}, {"name", "plain"}}}}};
  }
  static std::string log_path(const std::string& name, int id) {
    return "AnalysisResults/Event_Logs/json/Event_Logs_" + name + "_" + std::to_string(id) + ".json";
  }
  std::string error(const Json& args) {
    return error_of([&] { registry_.call("get_issue_table", args, sink_); });
  }

  TempDir dir_{TempDir::Enter::yes};
  FakeGitLab server_{dataset()};
  CommandRegistry registry_ = make_command_registry();
  test_support::RecordingCallbacks sink_;
};

TEST_F(IssueTableCommand, AnswersTheStoredIssuesWithTheirAddresses) {
  std::ofstream(log_path("board", 7)) << event_log(fixture_issues()).dump(4);
  std::ofstream(log_path("plain", 8)) << event_log(Json::array({issue()})).dump();
  registry_.call("get_issue_table", {7}, sink_);
  registry_.call("get_issue_table", {"8"}, sink_);
  ASSERT_EQ(sink_.calls.size(), 2u);
  EXPECT_EQ(sink_.calls[0].first, "callbackIssueTable");
  const Json& table = sink_.calls[0].second.at(0);
  EXPECT_EQ(table["project_id"], 7);
  EXPECT_EQ(table["project_name"], "board");
  EXPECT_EQ(table["rows"], IssueTable::rows(event_log(fixture_issues()), {server_.base_url(), "team/board"}));
  EXPECT_EQ(table["rows"][1]["web_url"], server_.base_url() + "team/board/-/issues/2");
  // A server that names no path: no address to link to.
  EXPECT_EQ(sink_.calls[1].second.at(0)["rows"][0]["web_url"], nullptr);
}

TEST_F(IssueTableCommand, FailuresSayWhatToDoAndNameTheFile) {
  std::ofstream(log_path("plain", 8)) << "{\"_issues\": [";
  const std::string not_mined = error({7});
  EXPECT_THAT(not_mined, AllOf(HasSubstr("\"board\" (id 7) has not been mined yet: mine it first"),
                               HasSubstr(log_path("board", 7))));
  EXPECT_THAT(error({8}), AllOf(HasSubstr(log_path("plain", 8)), HasSubstr("is not JSON")));

  Json bad_time = event_log(Json::array({issue({{"_closing_time", "yesterday"}})}));
  std::ofstream(log_path("plain", 8)) << bad_time.dump();
  EXPECT_THAT(error({8}), AllOf(HasSubstr(log_path("plain", 8)), HasSubstr("yesterday")));
  std::ofstream(log_path("plain", 8)) << Json{{"_issues", {{{"_general_info", {{"_iid", "one"}}}}}}}.dump();
  EXPECT_THAT(error({8}), AllOf(HasSubstr(log_path("plain", 8)), HasSubstr("missing or unusable value")));
  Json elsewhere = event_log(Json::array({issue()}));
  elsewhere["_gitlab_url"] = "https://gitlab.other.example/";
  std::ofstream(log_path("plain", 8)) << elsewhere.dump();
  EXPECT_THAT(error({8}), HasSubstr("Event log " + log_path("plain", 8) +
                                    " was mined from https://gitlab.other.example/, not from the current server " +
                                    server_.base_url() + ": mine project 8 from this server first"));
  std::ofstream(log_path("plain", 8)) << "[]";
  EXPECT_THAT(error({8}), HasSubstr("Event log " + log_path("plain", 8) + " holds no issue list"));

  std::ofstream(log_path("plain", 8)) << "{\"_issues\": [{\"_general_info\": " + std::string(100000, '[') +
                                             std::string(100000, ']') + "}]}";
  EXPECT_THAT(error({8}), HasSubstr("Event log " + log_path("plain", 8) + " nests deeper than 256 levels"));

  EXPECT_THAT(error({0}), HasSubstr("the project id must be a GitLab id"));
  EXPECT_THAT(error({"7", 1}), HasSubstr("get_issue_table"));
  EXPECT_TRUE(sink_.calls.empty());
}

}  // namespace
}  // namespace quarvex
