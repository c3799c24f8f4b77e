#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <future>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Platform/StopSignal.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/ProcessGroup.hpp"
#include "support/TempDir.hpp"

namespace quarvex {

TEST(ProcessRunner, CapturesOutputAndExitStatusWithoutAShell) {
  PosixProcessRunner runner;
  auto result = runner.run({.argv = {"sh", "-c", "printf 'a b'; exit 3"}});
  EXPECT_EQ(result.out, "a b");
  EXPECT_EQ(result.exit_code, 3);
  // Arguments reach the program as they are: no word splitting or globbing.
  auto echo = runner.run({.argv = {"printf", "%s|", "x y", "*"}});
  EXPECT_EQ(echo.out, "x y|*|");
}

TEST(ProcessRunner, RunsInTheGivenFolderWithExtraEnvironment) {
  PosixProcessRunner runner;
  auto result = runner.run({.argv = {"sh", "-c", "pwd; echo $LC_ALL"}, .cwd = "/tmp", .extra_env = {{"LC_ALL", "C"}}});
  EXPECT_EQ(result.out, "/tmp\nC\n");
}

TEST(ProcessRunner, AMissingProgramIsAnErrorNamingIt) {
  PosixProcessRunner runner;
  try {
    runner.run({.argv = {"no-such-program-quarvex"}});
    FAIL() << "expected an error";
  } catch (const QuarvexError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-program-quarvex"), std::string::npos);
  }
}

TEST(ProcessRunner, RelativeEntriesOfThePathNeverFindAProgramInTheFolderItRunsIn) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "quarvex-runner-path";
  fs::create_directories(folder);
  {
    std::ofstream script(folder / "quarvex-probe");
    script << "#!/bin/sh\necho ran\n";
  }
  fs::permissions(folder / "quarvex-probe", fs::perms::owner_all);
  const std::string saved = std::getenv("PATH");
  PosixProcessRunner runner;
  for (const std::string& path : {":" + saved, ".:" + saved, saved + ":"}) {
    setenv("PATH", path.c_str(), 1);
    EXPECT_THROW(runner.run({.argv = {"quarvex-probe"}, .cwd = folder}), QuarvexError) << path;
    EXPECT_EQ(runner.run({.argv = {"sh", "-c", "echo found"}, .cwd = folder}).out, "found\n") << path;
  }
  setenv("PATH", saved.c_str(), 1);
  fs::remove_all(folder);
}

TEST(ProcessRunner, WritesStandardOutputIntoAFile) {
  PosixProcessRunner runner;
  std::filesystem::path file = std::filesystem::temp_directory_path() / "quarvex-runner-out.txt";
  auto result = runner.run({.argv = {"printf", "report"}, .stdout_file = file});
  EXPECT_EQ(result.out, "");
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "report");
  std::filesystem::remove(file);
}

TEST(ProcessRunner, AStopKillsTheChildsWholeGroupAndLeavesTheEarlierOutputFile) {
  using namespace std::chrono_literals;
  test_support::TempDir dir;
  const auto report = dir / "report.json";
  const auto started = dir / "pid";
  std::ofstream(report) << "earlier";
  StopSignal stop;
  PosixProcessRunner runner(&stop);
  // Half a report written, then a child of its own (as gitinspector runs git) to wait for.
  const std::string script = "printf '{\"half\":'; sleep 60 & echo $$ > \"$0.new\"; mv \"$0.new\" \"$0\"; wait";
  {
    StopSignal::Running analysis(stop, "start_single_project_analysis");
    auto run = std::async(std::launch::async, [&] {
      return runner.run({.argv = {"sh", "-c", script, started.string()}, .stdout_file = report});
    });
    ASSERT_TRUE(test_support::file_appears_within(started, 10s));
    int group = 0;
    std::ifstream(started) >> group;
    EXPECT_EQ(test_support::live_processes_in_group(group).size(), 2u);  // the shell and its sleep
    stop.request();
    EXPECT_THROW(run.get(), WorkStopped);
    EXPECT_TRUE(test_support::group_ends_within(group, 5s));
    EXPECT_EQ(test_support::read_file(report), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary
    EXPECT_THROW(runner.run({.argv = {"sh", "-c", "echo ran > \"$0\"", (dir / "late").string()}}), WorkStopped);
    EXPECT_FALSE(std::filesystem::exists(dir / "late"));  // nothing starts once stopped
  }
  StopSignal::Running next(stop, "start_single_project_analysis");
  runner.run({.argv = {"printf", "new"}, .stdout_file = report});
  EXPECT_EQ(test_support::read_file(report), "new");
}

TEST(ProcessRunner, ARunThatChangesItsFolderIsLetFinishAndTheStopComesAtTheNextRun) {
  using namespace std::chrono_literals;
  test_support::TempDir dir;
  StopSignal stop;
  StopSignal::Running analysis(stop, "start_single_project_analysis");
  PosixProcessRunner runner(&stop);
  const auto started = dir / "started";
  auto checkout = std::async(std::launch::async, [&] {
    return runner.run(
        {.argv = {"sh", "-c", "touch \"$0\"; sleep 0.3; printf done", started.string()}, .ends_on_stop = false});
  });
  ASSERT_TRUE(test_support::file_appears_within(started, 10s));
  stop.request();
  EXPECT_EQ(checkout.get().out, "done");
  EXPECT_THROW(runner.run({.argv = {"printf", "next"}}), WorkStopped);
}

}  // namespace quarvex
