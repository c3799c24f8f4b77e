#include "Quarvex/ConnectionServices/UiMode.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <regex>
#include <thread>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "support/BridgeEvents.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(UiOptions, ReadsTheFlags) {
  UiOptions none = parse_ui_options({});
  EXPECT_FALSE(none.port);
  EXPECT_TRUE(none.open_browser);
  EXPECT_FALSE(none.web_dir);

  UiOptions all = parse_ui_options({"--port", "8080", "--no-browser", "--web", "/srv/page"});
  EXPECT_EQ(all.port, 8080);
  EXPECT_FALSE(all.open_browser);
  EXPECT_EQ(all.web_dir, fs::path("/srv/page"));

  UiOptions joined = parse_ui_options({"--web=page", "--port=65535"});
  EXPECT_EQ(joined.port, 65535);
  EXPECT_EQ(joined.web_dir, fs::path("page"));
}

TEST(UiOptions, RefusesBadFlagsWithAClearMessage) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--port"}, "--port needs a value"},
      {{"--port", "abc"}, "--port needs a number from 1 to 65535, got \"abc\""},
      {{"--port", "0"}, "--port needs a number from 1 to 65535, got \"0\""},
      {{"--port=70000"}, "--port needs a number from 1 to 65535, got \"70000\""},
      {{"--port", "-1"}, "--port needs a number from 1 to 65535, got \"-1\""},
      {{"--web"}, "--web needs a value"},
      {{"--web="}, "--web needs a folder"},
      {{"--browser"}, "unknown option \"--browser\""},
      {{"extra"}, "unknown option \"extra\""},
  };
  for (const auto& [args, message] : cases) {
    try {
      parse_ui_options(args);
      ADD_FAILURE() << "accepted " << args[0];
    } catch (const QuarvexError& e) {
      EXPECT_EQ(std::string(e.what()), message + "\nusage: quarvex [--port N] [--no-browser] [--web DIR]");
    }
  }
}

struct TempDir {
  fs::path dir = fs::temp_directory_path() / ("quarvex-ui-" + std::to_string(std::random_device()()));
  TempDir() { fs::create_directories(dir); }
  ~TempDir() { fs::remove_all(dir); }
};

TEST(UiMode, FindsTheWebFolderGivenOrInTheWorkingDirectory) {
  TempDir temp;
  fs::create_directories(temp.dir / "web");
  EXPECT_EQ(find_web_dir({.web_dir = temp.dir / "web"}), temp.dir / "web");
  EXPECT_THROW(find_web_dir({.web_dir = temp.dir / "nope"}), QuarvexError);

  fs::path before = fs::current_path();
  fs::current_path(temp.dir);
  EXPECT_EQ(find_web_dir({}), fs::current_path() / "web");
  fs::current_path(before);
}

TEST(UiMode, ServesCommandsToTheOpenedPageAndEndsWhenItCloses) {
  TempDir temp;
  std::ofstream(temp.dir / "index.html") << "<html></html>";
  fs::path seen = temp.dir / "url.txt";
  fs::path browser = temp.dir / "browser";
  std::ofstream(browser) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << seen.string() << ".tmp\"\nmv \"" << seen.string()
                         << ".tmp\" \"" << seen.string() << "\"\n";
  fs::permissions(browser, fs::perms::owner_all);
  ::setenv("QUARVEX_BROWSER", browser.c_str(), 1);

  CommandRegistry registry;
  registry.add("say", 1, [](const Json& args, CallbackSink& callbacks) {
    progress().line("Start mining project: " + args[0].get<std::string>());
    progress().detail("issue 1 of 2");
    callbacks.callback("callbackProjects", Json::array({Json::array({{{"name", "alpha"}}})}));
  });

  ::testing::internal::CaptureStdout();
  auto ended = std::async(std::launch::async,
                          [&] { return run_ui_mode(registry, {.web_dir = temp.dir, .close_grace = 300ms}); });
  for (int i = 0; i < 500 && !fs::exists(seen); ++i) std::this_thread::sleep_for(20ms);
  std::ifstream in(seen);
  std::string url((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch parts;
  ASSERT_TRUE(
      std::regex_match(url, parts, std::regex(R"(http://127\.0\.0\.1:(\d+)(/index\.html\?ticket=([0-9a-f]{32})))")))
      << url;
  int port = std::stoi(parts[1]);
  std::string ticket = parts[3];
  auto opened = test_support::open_page(port, parts[2]);
  ASSERT_EQ(opened.status, 200);
  ASSERT_FALSE(opened.key.empty());
  const httplib::Headers session = opened.session();

  {
    test_support::EventReader page(port, "", session);
    ASSERT_TRUE(page.wait_connected());
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto res = client.Post("/bridge/call", session, R"({"command": "say", "args": ["7"]})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"ok":true})");
    ASSERT_TRUE(page.wait([](const auto& events) { return events.size() >= 3; }));
    auto events = page.events();
    EXPECT_EQ(events[0].data, Json({{"kind", "line"}, {"text", "Start mining project: 7"}}));
    EXPECT_EQ(events[1].data, Json({{"kind", "detail"}, {"text", "issue 1 of 2"}}));
    EXPECT_EQ(events[2].data["args"][0][0]["name"], "alpha");
  }  // the window closes

  ASSERT_EQ(ended.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(ended.get(), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Start mining project: 7\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("issue 1 of 2"), std::string::npos) << out;
  EXPECT_EQ(out.find(ticket), std::string::npos) << "the ticket leaked into the log: " << out;
  EXPECT_EQ(out.find(opened.key), std::string::npos)
      << "the key leaked into the log: " << out;
}

TEST(UiMode, AMissingWebFolderEndsWithStatusOne) {
  CommandRegistry registry;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_ui_mode(registry, {.open_browser = false, .web_dir = "/no/such/quarvex/web"}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error: the web folder /no/such/quarvex/web does not exist\n");
}

}  // namespace
}  // namespace quarvex
