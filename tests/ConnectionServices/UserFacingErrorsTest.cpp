// What a user reads when something goes wrong, through the commands the page and scripts call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"
#include "support/ConnectedFake.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"

namespace quarvex {
namespace {

using test_support::error_of;
using test_support::FakeGitLab;
using test_support::Fault;
using test_support::TempDir;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kToken = "glpat-WORDS-0123456789";

Json dataset() {
  Json note = {{"id", 5},
               {"body", "hi"},
               {"system", false},
               {"created_at", "2021-05-02T10:00:00.000Z"},
               {"author", {{"name", "Ann"}}}};
  Json issue = {{"iid", 1},
                {"project_id", 42},
                {"title", "t"},
                {"description", nullptr},
                {"state", "opened"},
                {"created_at", "2021-05-01T10:00:00.000Z"},
                {"updated_at", "2021-05-01T10:00:00.000Z"},
                {"closed_at", nullptr},
                {"author", {{"name", "Ann"}}},
                {"user_notes_count", 1},
                {"labels", Json::array()},
                {"assignee", nullptr},
                {"milestone", nullptr},
                {"notes", {note}}};
  return {{"token", kToken},
          {"user", {{"id", 9}, {"username", "ann"}, {"name", "Ann A"}}},
          {"version", "17.4.0-ee"},
          {"projects", {{{"id", 42}, {"name", "board"}, {"issues", {issue}}}}},
          {"groups", {{{"id", 3}, {"name", "team"}, {"projects", {42}}}}}};
}

class UserFacingErrorsTest : public ::testing::Test, protected test_support::ConnectedFake {
 protected:
  UserFacingErrorsTest() : ConnectedFake(dataset(), kToken) {
    // Retries without waiting, so an unreachable server fails at once.
    platform().http = std::make_shared<RetryingHttpClient>(std::make_shared<CurlHttpClient>(), RetryPolicy{},
                                                           [](std::chrono::milliseconds) {});
    start_services();
  }

  void write_tokens(const std::string& token) {
    ConnectedFake::write_tokens(Json::array({{{"url", url_}, {"token", token}}}));
  }
  std::string run(const std::string& command, const Json& args) {
    return error_of([&] { registry_.call(command, args, sink_); });
  }

  std::string url_ = server_.base_url();
  CommandRegistry registry_ = make_command_registry();
  test_support::RecordingCallbacks sink_;
};

TEST_F(UserFacingErrorsTest, EveryFailureNamesWhatHappenedAndWhatToDo) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* command;
    Json args;
    std::string message;  // the whole message, or its beginning where it goes on
  };
  Json broken_time = dataset();
  broken_time["projects"][0]["issues"][0]["notes"][0]["created_at"] = "yesterday";
  const Case cases[] = {
      {"mining before connecting",
       [] {},
       "start_mining_project",
       {42},
       "Not connected to a GitLab server yet: connect to one first"},
      {"unknown project",
       [&] {
         run("setupApi", {url_, "most"});
       },
       "start_mining_project",
       {999},
       "Project 999 was not found on " + url_ + ", or the token cannot see it"},
      {"unknown group",
       [] {},
       "start_mining_group",
       {77},
       "Group 77 was not found on " + url_ + ", or the token cannot see it"},
      {"analysis of an unknown project",
       [] {},
       "start_single_project_analysis",
       {999},
       "Project 999 was not found on " + url_ + ", or the token cannot see it"},
      {"token refused",
       [&] {
         write_tokens("glpat-OLD");
         run("setupApi", {url_, "most"});
       },
       "start_mining_project",
       {42},
       "GitLab at " + url_ + " refused the access token (401 Unauthorized): it is wrong, expired or revoked."},
      {"token without the rights",
       [&] {
         write_tokens(kToken);
         run("setupApi", {url_, "most"});
         server_.add_fault(Fault{.pattern = "/labels", .status = 403});
       },
       "start_mining_project",
       {42},
       "GitLab at " + url_ +
           " refused the access token for GET api/v4/projects/42/labels?per_page=100 (403 Forbidden): "
           "the token lacks the read_api scope or the rights for this project"},
      {"server error after the retries",
       [&] { server_.add_fault(Fault{.pattern = "/notes", .status = 503, .times = RetryPolicy{}.max_attempts}); },
       "start_mining_project",
       {42},
       "GET api/v4/projects/42/issues/1/notes?per_page=100&sort=asc answered 503 Service Unavailable"},
      {"time text in an unexpected form",
       [&] { server_.set_dataset(broken_time); },
       "start_mining_project",
       {42},
       "the notes of issue 1 of project 42: field \"created_at\" of the record with id 5 holds \"yesterday\", "
       "which is not a GitLab time such as 2024-09-03T14:43:10.947Z"},
  };
  for (const Case& c : cases) {
    c.prepare();
    std::string message = run(c.command, c.args);
    EXPECT_THAT(message, AllOf(StartsWith(c.message), Not(HasSubstr(kToken)), Not(HasSubstr("glpat-OLD")),
                               Not(HasSubstr("is not a list")), Not(HasSubstr("%Y"))))
        << c.what;
  }
}

TEST_F(UserFacingErrorsTest, TheConnectionCheckAnswersWithTheServerAndTheUserOrTheReason) {
  FakeGitLab other{Json{{"token", "glpat-B"}}};
  other.add_fault(Fault{.pattern = "/version", .status = 200, .body = "<html>a wiki</html>", .times = -1});
  std::ofstream("token_info.json") << Json::array({{{"url", url_}, {"token", kToken}},
                                                   {{"url", "http://127.0.0.1:1/"}, {"token", "glpat-C"}},
                                                   {{"url", other.base_url()}, {"token", "glpat-B"}},
                                                   {{"url", url_ + "x/"}, {"token", "glpat-D"}}})
                                          .dump();
  struct Case {
    std::string url;
    bool ok;
    Json version;
    Json username;
    std::string error;  // the error's beginning
  };
  const Case cases[] = {
      {url_, true, "17.4.0-ee", "ann", ""},
      {"http://nowhere.example/", false, nullptr, nullptr,
       "No valid token found for GitLab Url: http://nowhere.example/"},
      {"http://127.0.0.1:1/", false, nullptr, nullptr, "Cannot reach the server 127.0.0.1:1: "},
      {other.base_url(), false, nullptr, nullptr,
       other.base_url() + " does not answer like a GitLab server (GET api/v4/version gave no \"version\")"},
      // The fake GitLab answers only below api/v4/ of its root.
      {url_ + "x/", false, nullptr, nullptr,
       url_ + "x/ does not answer like a GitLab server (GET api/v4/version answered 404 Not Found)"},
  };
  for (const Case& c : cases) {
    sink_.calls.clear();
    ASSERT_EQ(run("test_connection", {c.url}), "(no error)") << c.url;
    ASSERT_EQ(sink_.calls.size(), 1u);
    EXPECT_EQ(sink_.calls[0].first, "callbackConnectionStatus");
    const Json& status = sink_.calls[0].second[0];
    EXPECT_EQ(status["url"], c.url);
    EXPECT_EQ(status["ok"], c.ok) << c.url;
    EXPECT_EQ(status["version"], c.version);
    EXPECT_EQ(status["username"], c.username);
    if (c.ok) {
      EXPECT_EQ(status["error"], nullptr);
    } else {
      EXPECT_THAT(status["error"].get<std::string>(), AllOf(StartsWith(c.error), Not(HasSubstr("glpat-"))));
    }
  }
  // A refused token; the checks left the client without a server, as they found it.
  write_tokens("glpat-OLD");
  sink_.calls.clear();
  run("test_connection", {url_});
  EXPECT_THAT(sink_.calls.at(0).second[0]["error"].get<std::string>(),
              StartsWith("GitLab at " + url_ + " refused the access token (401 Unauthorized)"));
  EXPECT_EQ(server_.requests().back().private_token, "glpat-OLD");
  EXPECT_EQ(ApiConnectionService::get_instance().gl_home_url(), "");
  platform().http.reset();  // before `other` stops
}

}  // namespace
}  // namespace quarvex
