#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/ConnectionServices/ScriptMode.hpp"
#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/StopSignal.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/FakeGitLab.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"

namespace quarvex {
namespace {

TEST(CommandRegistry, IdsAreNumbersOrTextsOfDigits) {
  EXPECT_EQ(id_argument(Json(42), "p_id"), "42");
  EXPECT_EQ(id_argument(Json("42"), "p_id"), "42");
  EXPECT_EQ(id_argument(Json("007"), "p_id"), "7");
  EXPECT_EQ(id_argument(Json(std::uint64_t{9223372036854775807u}), "p_id"), "9223372036854775807");
  // No GitLab id is zero or negative; an unsigned value past 63 bits would wrap to one.
  for (const Json& bad : {Json("4a"), Json(""), Json(-1.5), Json(nullptr), Json::array(), Json("-3"), Json(-42),
                          Json(0), Json("0"), Json("000"), Json(std::uint64_t{18446744073709551615u}),
                          Json(std::uint64_t{9223372036854775808u}), Json(42.0), Json("+42"), Json(" 42")}) {
    EXPECT_THROW(id_argument(bad, "p_id"), CommandError) << bad.dump();
  }
  try {
    id_argument(Json(-42), "p_id");
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(),
                 "p_id must be a GitLab id, a whole number from 1 up (as a number or a text of digits), got -42");
  }
}

TEST(CommandRegistry, TimeBoxesAndProjectListsAreChecked) {
  EXPECT_NO_THROW(times_argument(Json::parse(R"([{"fromVal": "a", "toVal": "b"}])"), "times"));
  EXPECT_THROW(times_argument(Json::parse(R"([{"fromVal": "a"}])"), "times"), CommandError);
  EXPECT_THROW(times_argument(Json::parse(R"({"fromVal": "a", "toVal": "b"})"), "times"), CommandError);
  EXPECT_NO_THROW(project_infos_argument(Json::parse(R"([{"url": "u/", "projectId": "3"}])"), "p"));
  EXPECT_THROW(project_infos_argument(Json::parse(R"([{"url": "u/", "projectId": "x"}])"), "p"), CommandError);
}

// Leading zeros never change the id, whatever the length of the text; the value must still fit.
TEST(CommandRegistry, AnIdIsAWholeNumberWithOrWithoutLeadingZeros) {
  const std::pair<Json, std::int64_t> same[] = {{Json("042"), 42},
                                                {Json("42"), 42},
                                                {Json(42), 42},
                                                {Json("0000000000000000000000042"), 42},
                                                {Json("9223372036854775807"), INT64_MAX},
                                                {Json("09223372036854775807"), INT64_MAX}};
  for (const auto& [value, id] : same) {
    EXPECT_EQ(gitlab_id_argument(value, "p_id"), id) << value.dump();
    EXPECT_EQ(id_argument(value, "p_id"), std::to_string(id)) << value.dump();
  }
  for (const Json& bad : {Json("9223372036854775808"), Json("99999999999999999999"), Json("00000000000000000000")}) {
    EXPECT_THROW(gitlab_id_argument(bad, "p_id"), CommandError) << bad.dump();
  }
}

TEST(CommandRegistry, CheckedTimeBoxesAndProjectsComeTyped) {
  const auto boxes = time_boxes_argument(
      Json::parse(R"([{"fromVal": "2024-02-01T00:00:00.000+01:00", "toVal": "2024-02-29T23:59:59.999Z"}])"), "times");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].from_val, "2024-02-01T00:00:00.000+01:00");
  EXPECT_EQ(boxes[0].to_val, "2024-02-29T23:59:59.999Z");
  EXPECT_THROW(
      time_boxes_argument(Json::parse(R"([{"fromVal": "2024-02-01", "toVal": "2024-02-29T00:00:00Z"}])"), "times"),
      TimeFormatError);
  EXPECT_THROW(time_boxes_argument(Json::parse(R"([{"fromVal": "2024-02-01T00:00:00Z"}])"), "times"), CommandError);

  const auto projects =
      project_refs_argument(Json::parse(R"([{"url": "u/", "projectId": "042"}, {"url": "v/", "projectId": 7}])"), "p");
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects[0].url, "u/");
  EXPECT_EQ(projects[0].id, 42);
  EXPECT_EQ(projects[1].id, 7);
  EXPECT_THROW(project_refs_argument(Json::parse(R"([{"url": "u/", "projectId": "0"}])"), "p"), CommandError);
}

// A project mined as 42 is the project that every command given "042" analyses: the requests, the
// event log's name and the answers all use 42.
TEST(CommandRegistry, AnIdWithLeadingZerosNamesTheSameProjectInEveryCommand) {
  test_support::TempDir dir(test_support::TempDir::Enter::yes);
  Json issue = {{"iid", 1},
                {"project_id", 42},
                {"title", "t"},
                {"description", "d"},
                {"state", "opened"},
                {"created_at", "2024-02-01T10:00:00.000Z"},
                {"updated_at", "2024-02-02T10:00:00.000Z"},
                {"closed_at", nullptr},
                {"author", {{"name", "Ann"}}},
                {"user_notes_count", 0},
                {"labels", Json::array()},
                {"assignee", nullptr},
                {"milestone", nullptr},
                {"notes", Json::array()}};
  test_support::FakeGitLab server(
      {{"token", "tok"}, {"projects", {{{"id", 42}, {"name", "board"}, {"issues", {issue}}}}}});
  const std::string url = server.base_url();
  std::ofstream("token_info.json") << Json::array({{{"url", url}, {"token", "tok"}}}).dump();
  platform().http = std::make_shared<CurlHttpClient>();
  start_services();
  const CommandRegistry registry = make_command_registry();
  test_support::RecordingCallbacks sink;
  registry.call("setupApi", Json::array({url, "most"}), sink);

  const Json zero_padded = Json::array({{{"url", url}, {"projectId", "042"}}});
  registry.call("start_mining_individual_projects", Json::array({zero_padded}), sink);
  EXPECT_TRUE(std::filesystem::exists("AnalysisResults/Event_Logs/json/Event_Logs_board_42.json"));
  registry.call("start_individual_projects_analysis", Json::array({zero_padded}), sink);
  const Json box = {{"fromVal", "2024-02-01T00:00:00.000Z"}, {"toVal", "2024-02-29T23:59:59.999Z"}};
  registry.call("start_time_boxed_individual_projects_analysis", Json::array({zero_padded, Json::array({box})}), sink);
  registry.call("get_issue_table", Json::array({"0042"}), sink);

  ASSERT_EQ(sink.calls.size(), 3u);
  for (std::size_t call = 0; call < 2; ++call) {
    EXPECT_EQ(sink.calls[call].first, "callbackGroupAnalysis");
    EXPECT_EQ(sink.calls[call].second[0][0][0]["_general_project_info"]["_project_name"], "board");
    EXPECT_EQ(sink.calls[call].second[0][0][0]["_general_project_info"]["_total_issues"], 1);
  }
  EXPECT_EQ(sink.calls[2].second[0]["project_id"], 42);
  EXPECT_EQ(sink.calls[2].second[0]["rows"].size(), 1u);
  for (const auto& target : server.targets()) EXPECT_EQ(target.find("projects/0"), std::string::npos) << target;
  platform().http.reset();
}

class RecordingSink : public CallbackSink {
 public:
  void callback(const std::string& name, const Json& args) override { calls.push_back({name, args}); }
  std::vector<std::pair<std::string, Json>> calls;
};

TEST(ScriptMode, RunsLinesInOrderAndStopsAtTheFirstFailure) {
  CommandRegistry registry;
  std::vector<std::string> ran;
  registry.add("echo", 1, [&](const Json& args, CallbackSink& sink) {
    ran.push_back(args[0].get<std::string>());
    sink.callback("callbackEcho", Json::array({args[0], 3.0}));
  });
  registry.add("boom", 0, [](const Json&, CallbackSink&) { throw QuarvexError("it broke"); });
  std::istringstream in("[\"echo\", \"a\"]\n\n[\"boom\"]\n[\"echo\", \"never\"]\n");
  std::ostringstream out, err;
  EXPECT_EQ(run_script(registry, in, out, err), 1);
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
  EXPECT_EQ(out.str(), "[\"callbackEcho\",\"a\",3.0]\n");
  EXPECT_EQ(err.str(), "error: boom: it broke\n");
}

// Whatever a bad line holds, the message quotes its start once, cut with an ellipsis.
TEST(ScriptMode, BadLinesAreNamedWithTheirStartCutShort) {
  CommandRegistry registry;
  registry.add("echo", 1, [](const Json&, CallbackSink&) {});
  registry.add("open", 1, [](const Json& args, CallbackSink&) { id_argument(args[0], "p_id"); });
  const std::string filler(1 << 20, 'x');
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string line;
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {"[\"echo\", \"" + filler, "error: line 1: line 1 is not JSON (parse error at line 1, column "},
      {"{\"echo\": \"" + filler + "\"}",
       "error: line 1: line 1 is not a JSON array [\"commandName\", arg1, ...]: {\"echo\""},
      {"[\"" + filler + "\"]", "error: xxxx"},
      {"[\"open\", \"" + filler + "\"]", "error: open: p_id must be a GitLab id"},
      {deep, "error: line 1: line 1 nests deeper than 256 levels: [[[["},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.line + "\n[\"echo\", \"never\"]\n");
    std::ostringstream out, err;
    EXPECT_EQ(run_script(registry, in, out, err), 1);
    const std::string message = err.str();
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message.substr(0, 300);
    EXPECT_LT(message.size(), 700u) << message.substr(0, 300);
    if (c.line.size() > 1000) {
      EXPECT_NE(message.find("\u2026"), std::string::npos) << message;
    }
  }
}

// Lines run one after the other, so a cancel line finds nothing running: it says so and the
// script goes on.
TEST(ScriptMode, ACancelLineStopsNothingAndTheScriptGoesOn) {
  std::istringstream in("[\"cancel\"]\n[\"cancel\"]\n");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_script(make_command_registry(), in, out, err), 0);
  EXPECT_EQ(out.str(), "[\"callbackCancel\",null]\n[\"callbackCancel\",null]\n");
  EXPECT_EQ(err.str(), "");
}

TEST(ScriptMode, AnEmptyScriptSucceeds) {
  CommandRegistry registry;
  std::istringstream in("\n  \n");
  std::ostringstream out, err;
  EXPECT_EQ(run_script(registry, in, out, err), 0);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quarvex

namespace quarvex {
namespace {

TEST(CommandRegistry, AWorkflowIsAFamilyAListOfLabelsOrNone) {
  const std::pair<const char*, const char*> read[] = {
      {"null", "null"},
      {"{}", "null"},
      {R"({"family": "workflow"})", R"({"family":"workflow"})"},
      {R"({"family": "workflow::*"})", R"({"family":"workflow"})"},
      {R"({"family": "status::"})", R"({"family":"status"})"},
      {R"({"labels": ["Doing", "Review"]})", R"({"labels":["Doing","Review"]})"},
  };
  for (const auto& [given, taken] : read) {
    EXPECT_EQ(workflow_argument(Json::parse(given), "workflow").to_json().dump(), taken) << given;
  }
  const char* refused[] = {R"("workflow")",         R"({"family": ""})",        R"({"family": "::*"})",
                           R"({"labels": []})",     R"({"labels": ["a", "a"]})", R"({"labels": ["a", 3]})",
                           R"({"family": "w", "labels": ["a"]})", R"({"stages": ["a"]})"};
  for (const char* given : refused) {
    EXPECT_THROW(workflow_argument(Json::parse(given), "workflow"), CommandError) << given;
  }
}

}  // namespace
}  // namespace quarvex

namespace quarvex {
namespace {

// A page reloaded during a long command asks what runs; the answer must not wait behind it.
TEST(CommandRegistry, GetRunningNamesTheRunningCommandBesideTheQueue) {
  const CommandRegistry registry = make_command_registry();
  EXPECT_TRUE(registry.runs_beside_queue("get_running"));
  test_support::RecordingCallbacks idle;
  registry.call("get_running", Json::array(), idle);
  ASSERT_EQ(idle.calls.size(), 1u);
  EXPECT_EQ(idle.calls[0].first, "callbackRunning");
  EXPECT_EQ(idle.calls[0].second, Json::array({nullptr}));

  const auto before = std::chrono::system_clock::now();
  StopSignal::Running mining(stop_signal(), "start_mining_project");
  const auto after = std::chrono::system_clock::now();
  stop_signal().request();
  test_support::RecordingCallbacks busy;
  registry.call("get_running", Json::array(), busy);
  ASSERT_EQ(busy.calls.size(), 1u);
  const Json running = busy.calls[0].second.at(0);
  EXPECT_EQ(running.at("name"), "start_mining_project");
  EXPECT_EQ(running.at("stopping"), true);
  const auto ms = [](auto time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  };
  EXPECT_GE(running.at("started").get<std::int64_t>(), ms(before) - 1);
  EXPECT_LE(running.at("started").get<std::int64_t>(), ms(after));
}

}  // namespace
}  // namespace quarvex
