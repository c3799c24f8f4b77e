#include "Quarvex/SampleServer/DemoMode.hpp"

#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <optional>

#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/SampleServer/SampleDataset.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using test_support::TempDir;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string git_out(PosixProcessRunner& runner, const fs::path& repo, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-C", repo.string()});
  return runner.run({.argv = args, .capture_stderr = true}).out;
}

std::string demo_error(const fs::path& folder) {
  PosixProcessRunner runner;
  try {
    start_demo(folder, runner);
  } catch (const QuarvexError& error) {
    return error.what();
  }
  return "";
}

TEST(DemoMode, WorksInAFolderBesideTheOneItWasStartedIn) {
  EXPECT_EQ(demo_folder_beside("/home/u/quarvex"), "/home/u/quarvex-demo");
  EXPECT_EQ(demo_folder_beside("/home/u/quarvex/"), "/home/u/quarvex-demo");
  EXPECT_EQ(demo_folder_beside("/home/u/a/../quarvex"), "/home/u/quarvex-demo");
}

TEST(DemoMode, WritesItsOwnTokenFileForTheRunningSampleServer) {
  TempDir dir;
  PosixProcessRunner runner;
  const std::filesystem::path folder = dir.path() / "quarvex-demo";
  DemoSession session = start_demo(folder, runner);

  std::ifstream in(folder / "token_info.json");
  const Json tokens = Json::parse(in);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0]["url"], session.server_url);
  EXPECT_EQ(tokens[0]["token"], kSampleToken);
  EXPECT_EQ(session.clones.git, folder / "tidepool");

  CurlHttpClient http;
  HttpResponse user = http.get(session.server_url + "api/v4/user", {{"Private-Token", kSampleToken}});
  EXPECT_EQ(user.status, 200);
  EXPECT_EQ(Json::parse(user.body)["username"], "mokafor");
  EXPECT_EQ(http.get(session.server_url + "api/v4/user", {{"Private-Token", "glpat-other"}}).status, 401);
  EXPECT_EQ(http.get(session.server_url + "api/v4/version", {{"Private-Token", kSampleToken}}).status, 200);
}

TEST(DemoFolder, OnlyAFolderOfTheUsersAloneIsTaken) {
  const uid_t me = 1000;
  struct Case {
    const char* what;
    PathFacts facts;
    const char* problem;  // "" when taken
  };
  const std::vector<Case> cases{
      {"the user's, for the user alone", {.is_directory = true, .owner = me, .mode = 0700}, ""},
      {"the user's, readable by all", {.is_directory = true, .owner = me, .mode = 0755}, ""},
      {"a symbolic link", {.is_symlink = true, .owner = me, .mode = 0777}, "is a symbolic link"},
      {"a file", {.owner = me, .mode = 0600}, "is not a folder"},
      {"another user's", {.is_directory = true, .owner = 1001, .mode = 0700}, "belongs to another user (user id 1001)"},
      {"root's", {.is_directory = true, .owner = 0, .mode = 0755}, "belongs to another user (user id 0)"},
      {"writable by the group", {.is_directory = true, .owner = me, .mode = 0770}, "mode 0770"},
      {"writable by all", {.is_directory = true, .owner = me, .mode = 0707}, "mode 0707"},
      {"writable by all, sticky", {.is_directory = true, .owner = me, .mode = 01777}, "mode 1777"},
  };
  for (const Case& c : cases) {
    const std::string problem = demo_folder_problem("/tmp/quarvex-demo", c.facts, me);
    if (std::string(c.problem).empty()) {
      EXPECT_EQ(problem, "") << c.what;
      continue;
    }
    EXPECT_THAT(problem, HasSubstr(c.problem)) << c.what;
    EXPECT_THAT(problem, HasSubstr("/tmp/quarvex-demo")) << c.what;
    // Says how to put it right.
    EXPECT_THAT(problem,
                ::testing::AnyOf(HasSubstr("rm -r /tmp/quarvex-demo"), HasSubstr("chmod go-w /tmp/quarvex-demo")))
        << c.what;
  }
}

// A folder someone else could have made beside a shared one: nothing in it is used or written.
TEST(DemoFolder, AFolderThatIsNotTheUsersAloneIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const fs::path own = dir / "own";
  fs::create_directory(own);
  std::ofstream(own / "token_info.json") << "users own";
  fs::create_directory_symlink(own, dir / "quarvex-demo");
  EXPECT_THAT(demo_error(dir / "quarvex-demo"), HasSubstr("is a symbolic link"));
  EXPECT_EQ(text_of(own / "token_info.json"), "users own");
  EXPECT_EQ(std::distance(fs::directory_iterator(own), fs::directory_iterator()), 1);

  fs::remove(dir / "quarvex-demo");
  fs::create_directory(dir / "quarvex-demo");
  fs::permissions(dir / "quarvex-demo", fs::perms::all);
  EXPECT_THAT(demo_error(dir / "quarvex-demo"), HasSubstr("chmod go-w"));
  EXPECT_FALSE(fs::exists(dir / "quarvex-demo/token_info.json"));
}

TEST(DemoFolder, AFolderOfAnotherUserIsRefused) {
  TempDir dir;
  const fs::path folder = dir / "quarvex-demo";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  if (::chown(folder.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
  if (::getuid() == 65534) GTEST_SKIP() << "running as the user the folder went to";
  EXPECT_THAT(demo_error(folder), HasSubstr("belongs to another user (user id 65534)"));
  EXPECT_FALSE(fs::exists(folder / "token_info.json"));
}

TEST(DemoFolder, ANewFolderIsTheUsersAlone) {
  TempDir dir;
  PosixProcessRunner runner;
  DemoSession session = start_demo(dir / "quarvex-demo", runner);
  EXPECT_EQ(fs::status(dir / "quarvex-demo").permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
}

// A clone's place taken by a link to a repository of the user's, or by a .git file pointing at
// one: that repository's origin stays as it is.
TEST(DemoFolder, TheSampleClonesNeverFollowALink) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& place, const fs::path& users_repository)> plant;
  };
  const std::vector<Case> cases{
      {"a link to the repository",
       [](const fs::path& place, const fs::path& repo) { fs::create_directory_symlink(repo, place); }},
      {"a .git file pointing at it",
       [](const fs::path& place, const fs::path& repo) {
         fs::create_directory(place);
         std::ofstream(place / ".git") << "gitdir: " << (repo / ".git").string() << "\n";
       }},
      {"a link as .git",
       [](const fs::path& place, const fs::path& repo) {
         fs::create_directory(place);
         fs::create_directory_symlink(repo / ".git", place / ".git");
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PosixProcessRunner runner;
    const fs::path repository = dir / "users-repository";
    fs::create_directory(repository);
    git_out(runner, repository, {"init", "-q"});
    git_out(runner, repository, {"remote", "add", "origin", "https://example.com/users/own.git"});
    make_demo_folder(dir / "quarvex-demo");
    c.plant(dir / "quarvex-demo/tidepool", repository);

    EXPECT_THAT(demo_error(dir / "quarvex-demo"), HasSubstr("Cannot use the sample repository")) << c.what;
    EXPECT_EQ(git_out(runner, repository, {"config", "remote.origin.url"}), "https://example.com/users/own.git\n")
        << c.what;
  }
}

// Each demo its own folder, token file and clones; two started together both come up.
TEST(DemoFolder, DemosStartedTogetherWorkInFoldersOfTheirOwn) {
  TempDir dir;
  const fs::path folder = dir / "quarvex-demo";
  auto start = [&] {
    PosixProcessRunner runner;
    return start_demo(folder, runner);
  };
  auto first_start = std::async(std::launch::async, start);
  auto second_start = std::async(std::launch::async, start);
  std::optional<DemoSession> first(first_start.get());
  DemoSession second = second_start.get();
  ASSERT_NE(first->folder, second.folder);
  PosixProcessRunner runner;
  for (const DemoSession* session : {&*first, &second}) {
    EXPECT_TRUE(session->folder == folder || session->folder == folder / "instance-2") << session->folder;
    EXPECT_EQ(Json::parse(text_of(session->folder / "token_info.json"))[0]["url"], session->server_url);
    EXPECT_EQ(git_out(runner, session->clones.git, {"config", "remote.origin.url"}), session->project_url + ".git\n");
    EXPECT_EQ(git_out(runner, session->clones.git, {"status", "--porcelain"}), "");
  }
  // The folder of a demo that has ended is taken again.
  const fs::path freed = first->folder;
  first.reset();
  DemoSession third = start();
  EXPECT_EQ(third.folder, freed);
}

TEST(DemoProgram, OnlyALocalPageAddressWithATicketIsFollowed) {
  const std::string ticket = "0123456789abcdef0123456789abcdef";
  for (const std::string& address :
       {"http://127.0.0.1:8080/index.html?ticket=" + ticket, "http://127.0.0.1:1/index.html?ticket=" + ticket,
        "http://127.0.0.1:65535/index.html?ticket=" + ticket}) {
    EXPECT_TRUE(is_demo_page_address(address)) << address;
  }
  for (const std::string& address :
       {std::string("javascript:alert(1)"), "http://127.0.0.1:8080/index.html?ticket=" + ticket + "#x",
        "http://127.0.0.1:8080/index.html?ticket=" + ticket.substr(1),
        std::string("http://127.0.0.1:8080/index.html?ticket=0123456789ABCDEF0123456789abcdef"),
        "http://127.0.0.1.evil.example:8080/index.html?ticket=" + ticket,
        "http://127.0.0.1@evil.example:8080/index.html?ticket=" + ticket,
        "https://127.0.0.1:8080/index.html?ticket=" + ticket, "http://localhost:8080/index.html?ticket=" + ticket,
        "http://127.0.0.1:65536/index.html?ticket=" + ticket, "http://127.0.0.1:0/index.html?ticket=" + ticket,
        "http://127.0.0.1:08080/index.html?ticket=" + ticket, "http://127.0.0.1:/index.html?ticket=" + ticket,
        "http://127.0.0.1:8080/other.html?ticket=" + ticket, " http://127.0.0.1:8080/index.html?ticket=" + ticket,
        std::string("")}) {
    EXPECT_FALSE(is_demo_page_address(address)) << address;
  }
}

// A stand-in for the demo program: a script that does what `body` says.
fs::path fake_program(const TempDir& dir, const std::string& body) {
  const fs::path script = dir / "fake-quarvex";
  std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

std::string program_error(const std::function<void()>& start) {
  try {
    start();
  } catch (const QuarvexError& error) {
    return error.what();
  }
  return "";
}

TEST(DemoProgram, TheAddressComesOverThePipeAndThePageFolderIsPassedOn) {
  TempDir dir;
  fs::create_directory(dir / "start");
  const std::string address = "http://127.0.0.1:4321/index.html?ticket=0123456789abcdef0123456789abcdef";
  const fs::path program =
      fake_program(dir, "echo \"$@\" > " + (dir / "args").string() +
                            "\necho 'Open the page at javascript:alert(1)'\necho '" + address + "' >&3\nsleep 1");
  EXPECT_EQ(start_demo_program(program, dir / "start", fs::path("web"), std::chrono::seconds(30)), address);
  EXPECT_EQ(text_of(dir / "args"), "--demo --no-browser --report-address --web " + fs::absolute("web").string() + "\n");
}

TEST(DemoProgram, WhatTheLogOrThePipeSaysOtherwiseIsNotFollowed) {
  struct Case {
    const char* what;
    const char* body;
    const char* error;
  };
  const std::vector<Case> cases{
      {"a hostile address on the pipe", "echo 'javascript:alert(1)' >&3; sleep 1",
       "gave no page address of this machine"},
      {"an address only in the log",
       "echo 'Open the page at http://127.0.0.1:4321/index.html?ticket=0123456789abcdef0123456789abcdef'; sleep 2",
       "did not start"},
      {"a program that ends at once", "echo 'error: no web folder found in /x/web' >&2; exit 1",
       "ended before its page was ready: error: no web folder found in /x/web"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "start");
    const fs::path program = fake_program(dir, c.body);
    const auto wait = std::string(c.error) == "did not start" ? std::chrono::seconds(1) : std::chrono::seconds(30);
    EXPECT_THAT(program_error([&] { start_demo_program(program, dir / "start", std::nullopt, wait); }),
                HasSubstr(c.error))
        << c.what;
  }
}

TEST(DemoProgram, AProgramThatEndsIsReportedWithoutWaitingOut) {
  TempDir dir;
  fs::create_directory(dir / "start");
  const fs::path program = fake_program(dir, "exit 1");
  const auto since = std::chrono::steady_clock::now();
  EXPECT_THAT(
      program_error([&] { start_demo_program(program, dir / "start", std::nullopt, std::chrono::seconds(60)); }),
      HasSubstr("ended before its page was ready"));
  // Well inside the wait: the end of the program is noticed, not the wait running out.
  EXPECT_LT(std::chrono::steady_clock::now() - since, std::chrono::seconds(30));
}

}  // namespace
}  // namespace quarvex
