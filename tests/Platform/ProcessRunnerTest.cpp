#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Utils/Errors.hpp"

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
  auto result = runner.run({.argv = {"sh", "-c", "pwd; echo $LC_ALL"}, .cwd = "/tmp",
                            .extra_env = {{"LC_ALL", "C"}}});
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

}  // namespace quarvex
