#include "Quarvex/SampleServer/SampleRepository.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using test_support::TempDir;

std::string git(PosixProcessRunner& runner, const std::filesystem::path& repo, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-C", repo.string()});
  ProcessResult result = runner.run({.argv = args, .capture_stderr = true});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// The hashes pin everything: contents, authors, committer, dates and the shape of the history.
// A change to the sample history must change them here on purpose.
TEST(SampleClones, IsTheSameCommitForCommitWhereverItIsMade) {
  TempDir dir;
  PosixProcessRunner runner;
  SampleClones clones = prepare_sample_clones(dir.path(), "http://127.0.0.1:1/harbor-lab/tidepool", runner);

  EXPECT_EQ(git(runner, clones.git, {"rev-parse", "HEAD"}), "856336628a90c4683cce3a49f53ab3653827d922\n");
  EXPECT_EQ(git(runner, clones.wiki, {"rev-parse", "HEAD"}), "97495e489c1ecdea902064107dc51e0452b19545\n");
  EXPECT_EQ(git(runner, clones.git, {"branch", "--format=%(refname:short)"}),
            "feature/search-filters\nfix/#42-empty-input\nmain\nrelease/2026.06\n");
  EXPECT_EQ(git(runner, clones.git, {"rev-list", "--count", "--merges", "main"}), "1\n");
  std::string authors = git(runner, clones.git, {"log", "--all", "--format=%an <%ae>"});
  std::set<std::string> distinct;
  for (std::size_t at = 0, end; (end = authors.find('\n', at)) != std::string::npos; at = end + 1) {
    distinct.insert(authors.substr(at, end - at));
  }
  EXPECT_EQ(distinct.size(), 16u);  // twelve people, four of them also under a second spelling
  EXPECT_EQ(git(runner, clones.git, {"status", "--porcelain"}), "") << "the work tree is checked out";
  // git counts no lines in a binary file.
  EXPECT_NE(
      git(runner, clones.git, {"log", "--numstat", "--format=", "--", "assets/logo.png"}).find("-\t-\tassets/logo.png"),
      std::string::npos);
  EXPECT_EQ(git(runner, clones.git, {"config", "remote.origin.url"}), "http://127.0.0.1:1/harbor-lab/tidepool.git\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tidepool.partial"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tidepool.fast-import"));
}

TEST(SampleClones, ALaterStartKeepsTheClonesAndPointsThemAtTheNewServer) {
  TempDir dir;
  PosixProcessRunner runner;
  SampleClones clones = prepare_sample_clones(dir.path(), "http://127.0.0.1:1/harbor-lab/tidepool", runner);
  std::filesystem::path marker = clones.git / "left-by-the-user.txt";
  std::ofstream(marker) << "kept\n";
  prepare_sample_clones(dir.path(), "http://127.0.0.1:2/harbor-lab/tidepool", runner);
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_EQ(git(runner, clones.git, {"config", "remote.origin.url"}), "http://127.0.0.1:2/harbor-lab/tidepool.git\n");
  EXPECT_EQ(git(runner, clones.wiki, {"config", "remote.origin.url"}),
            "http://127.0.0.1:2/harbor-lab/tidepool.wiki.git\n");
}

}  // namespace
}  // namespace quarvex
