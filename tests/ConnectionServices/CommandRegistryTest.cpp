#include <gtest/gtest.h>

#include <sstream>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/ConnectionServices/ScriptMode.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

TEST(CommandRegistry, IdsAreNumbersOrTextsOfDigits) {
  EXPECT_EQ(id_argument(Json(42), "p_id"), "42");
  EXPECT_EQ(id_argument(Json("42"), "p_id"), "42");
  EXPECT_EQ(id_argument(Json("007"), "p_id"), "7");
  for (const Json& bad : {Json("4a"), Json(""), Json(-1.5), Json(nullptr), Json::array(), Json("-3")}) {
    EXPECT_THROW(id_argument(bad, "p_id"), CommandError) << bad.dump();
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

TEST(ScriptMode, AnEmptyScriptSucceeds) {
  CommandRegistry registry;
  std::istringstream in("\n  \n");
  std::ostringstream out, err;
  EXPECT_EQ(run_script(registry, in, out, err), 0);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quarvex
