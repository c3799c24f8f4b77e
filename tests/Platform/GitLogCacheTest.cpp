#include "Quarvex/Platform/GitLogCache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using namespace quarvex::test_support;

// Counts the `git log` runs that reach git.
class CountingRunner : public ProcessRunner {
 public:
  ProcessResult run(const ProcessSpec& spec) override {
    for (const auto& argument : spec.argv) log_runs += argument == "log";
    return real_.run(spec);
  }
  int log_runs = 0;

 private:
  PosixProcessRunner real_;
};

const GitRun kLog{.arguments = {"log", "--shortstat", "--format=%H %aN"}};

class GitLogCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.commit({"Ann", "ann@example.com"}, "2020-01-01 10:00:00 +0000", {{"a.txt", "1\n"}});
    repo.commit({"Bob", "bob@example.com"}, "2020-01-02 10:00:00 +0000", {{"a.txt", "1\n2\n"}});
  }
  std::string key(const GitRun& run = kLog) const { return GitLogCache::key_of(git, run).value(); }
  std::string head() const { return repo.git({"rev-parse", "HEAD"}).substr(0, 40); }

  TempDir scratch;
  GitRepo repo{scratch / "project"};
  CountingRunner runner;
  GitCommand git{runner, repo.path()};
  GitLogCache cache{scratch / "cache" / "git-log", 1 << 20};
};

TEST_F(GitLogCacheTest, WhatChangesTheOutputChangesTheKey) {
  struct Case {
    std::string what;
    std::function<void()> change;
    GitRun run = kLog;
  };
  const std::vector<Case> cases = {
      {"another argument", [] {}, GitRun{.arguments = {"log", "--numstat", "--format=%H %aN"}}},
      {"a new commit", [&] { repo.commit({"Cy", "cy@example.com"}, "2020-01-03 10:00:00 +0000", {}); }},
      {"a .mailmap not committed", [&] { write_file(repo.path() / ".mailmap", "Ann Other <bob@example.com>\n"); }},
      {"a setting", [&] { repo.git({"config", "log.mailmap", "false"}); }},
      {"an attribute file in a subfolder",
       [&] { write_file(repo.path() / "sub" / ".gitattributes", "*.txt -diff\n"); }},
      {"a grafted history", [&] { write_file(repo.path() / ".git" / "info" / "grafts", head() + "\n"); }},
      {"a replace ref", [&] { repo.git({"replace", "--graft", head()}); }},
      {"a shallow boundary", [&] { write_file(repo.path() / ".git" / "shallow", head() + "\n"); }},
  };
  std::vector<std::string> keys{key()};
  EXPECT_EQ(key(), keys.front());  // nothing changed
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const std::string changed = key(c.run);
    for (const auto& earlier : keys) EXPECT_NE(changed, earlier);
    keys.push_back(changed);
  }
}

TEST_F(GitLogCacheTest, TheSecondRunTakesTheFirstOnesOutput) {
  const ProcessResult first = cache.run(git, kLog);
  const ProcessResult second = cache.run(git, kLog);
  EXPECT_EQ(runner.log_runs, 1);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_NE(first.out.find("Bob"), std::string::npos);

  // Ours alone: the folder and its entries.
  struct stat folder {};
  ASSERT_EQ(::stat(cache.folder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(cache.folder())) {
    struct stat file {};
    ASSERT_EQ(::stat(entry.path().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  repo.commit({"Cy", "cy@example.com"}, "2020-01-03 10:00:00 +0000", {});
  EXPECT_NE(cache.run(git, kLog).out, first.out);
  EXPECT_EQ(runner.log_runs, 2);
}

TEST_F(GitLogCacheTest, DamagedEntriesAndFoldersOpenToOthersAreMisses) {
  cache.store("key", "output");
  EXPECT_EQ(cache.find("key"), "output");
  EXPECT_EQ(cache.find("other key"), std::nullopt);
  const fs::path entry = fs::directory_iterator(cache.folder())->path();
  std::string text = read_text(entry);
  text.back() = 'X';
  write_file(entry, text);
  EXPECT_EQ(cache.find("key"), std::nullopt);
  write_file(entry, "output");
  EXPECT_EQ(cache.find("key"), std::nullopt);

  // A folder others may write to is taken back, or not used at all.
  cache.store("key", "output");
  fs::permissions(cache.folder(), fs::perms::all);
  EXPECT_EQ(cache.find("key"), "output");
  EXPECT_EQ(fs::status(cache.folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  const fs::path elsewhere = scratch / "elsewhere";
  fs::create_directories(elsewhere);
  const GitLogCache linked(scratch / "link", 1 << 20);
  fs::create_directory_symlink(elsewhere, linked.folder());
  linked.store("key", "output");
  EXPECT_EQ(linked.find("key"), std::nullopt);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(GitLogCacheTest, TheOldestEntriesGoPastTheBound) {
  const GitLogCache small(scratch / "small", 3000);
  for (int i = 0; i < 5; ++i) small.store("key " + std::to_string(i), std::string(1000, 'x'));
  EXPECT_EQ(small.find("key 4"), std::string(1000, 'x'));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(small.folder())) ++entries;
  EXPECT_LE(entries, 2);
}

TEST(GitLogCacheKey, NoCommitNoKey) {
  TempDir scratch;
  GitRepo empty{scratch / "empty"};
  PosixProcessRunner runner;
  EXPECT_EQ(GitLogCache::key_of(GitCommand(runner, empty.path()), kLog), std::nullopt);
}

TEST(GitLogCacheDates, OnlyDatesThatNameAMoment) {
  EXPECT_TRUE(dates_are_fixed({"log", "--since=2020-01-01T00:00:00.000Z", "--until=2020-02-01"}));
  EXPECT_TRUE(dates_are_fixed({"log", "--format=%H"}));
  for (const char* moving : {"--since=2 weeks ago", "--until=yesterday", "--after=5", "--before=2020-01-01 noon"}) {
    EXPECT_FALSE(dates_are_fixed({"log", moving})) << moving;
  }
}

TEST(GitLogCacheFolder, UnderTheUsersCacheHome) {
  TempDir scratch;
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::string restore = saved ? saved : "";
  setenv("XDG_CACHE_HOME", scratch.path().c_str(), 1);
  EXPECT_EQ(GitLogCache::for_user("/nowhere")->folder(), scratch.path() / "quarvex" / "git-log");
  EXPECT_EQ(GitLogCache::for_user(scratch.path()), std::nullopt);  // never inside the repository
  setenv("QUARVEX_GIT_LOG_CACHE_MB", "0", 1);
  EXPECT_EQ(GitLogCache::for_user("/nowhere"), std::nullopt);
  unsetenv("QUARVEX_GIT_LOG_CACHE_MB");
  setenv("XDG_CACHE_HOME", restore.c_str(), 1);
}

}  // namespace
}  // namespace quarvex
