#include <gtest/gtest.h>

#include <sstream>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/ConnectionServices/ScriptMode.hpp"
#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"
#include "Quarvex/Utils/Errors.hpp"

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
    EXPECT_STREQ(e.what(), "p_id must be a GitLab id, a whole number from 1 up (as a number or a text of digits), got -42");
  }
}

TEST(CommandRegistry, TimeBoxesAndProjectListsAreChecked) {
  EXPECT_NO_THROW(times_argument(Json::parse(R"([{"fromVal": "a", "toVal": "b"}])"), "times"));
  EXPECT_THROW(times_argument(Json::parse(R"([{"fromVal": "a"}])"), "times"), CommandError);
  EXPECT_THROW(times_argument(Json::parse(R"({"fromVal": "a", "toVal": "b"})"), "times"), CommandError);
  EXPECT_NO_THROW(project_infos_argument(Json::parse(R"([{"url": "u/", "projectId": "3"}])"), "p"));
  EXPECT_THROW(project_infos_argument(Json::parse(R"([{"url": "u/", "projectId": "x"}])"), "p"),
               CommandError);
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
      {"{\"echo\": \"" + filler + "\"}", "error: line 1: line 1 is not a JSON array [\"commandName\", arg1, ...]: {\"echo\""},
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
