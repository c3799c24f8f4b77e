// gitinspector's blame cache, through the program: same reports, no blame run the second time,
// damaged entries ignored, the bound kept, and never a file in the analysed repository.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Quarvex/Platform/FileOwnership.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "gitinspector/BlameCache.hpp"
#include "gitinspector/Md5.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using namespace quarvex::test_support;
using Env = std::vector<std::pair<std::string, std::string>>;

class BlameCacheRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    const Author ann{"Ann", "ann@example.com"}, bob{"Bob", "bob@example.com"};
    repo.commit(ann, "2021-01-04 10:00:00 +0000", {{"a.c", "int a;\nint b;\nint c;\n"}, {"b.py", "x = 1\n"}});
    repo.commit(bob, "2021-02-04 10:00:00 +0000", {{"a.c", "int a;\nint B;\nint c;\nint d;\n"}});
    repo.commit(ann, "2021-03-04 10:00:00 +0000", {{"b.py", "x = 1\ny = 2\n"}, {"c.h", "#pragma once\n"}});
    // Every git run the program starts goes through this wrapper, which notes its command.
    write_file(scratch / "bin" / "git",
               "#!/bin/sh\necho \"$1\" >> '" + (scratch / "git-runs.txt").string() + "'\nexec /usr/bin/git \"$@\"\n");
    fs::permissions(scratch / "bin" / "git", fs::perms::owner_all);
  }

  std::string report(std::vector<std::string> args, Env env = {}) { return report_of(repo.folder(), args, env); }
  std::string uncached_report(const std::string& folder, const std::vector<std::string>& args) {
    return report_of(folder, args, {{"QUARVEX_GITINSPECTOR_CACHE_MB", "0"}});
  }
  std::string report_of(const std::string& folder, std::vector<std::string> args, Env env = {}) {
    fs::remove(scratch / "git-runs.txt");
    args.insert(args.begin(), QUARVEX_GITINSPECTOR_EXE);
    args.push_back(folder);
    for (auto [name, value] : Env{{"TZ", "UTC"},
                                  {"PATH", (scratch / "bin").string() + ":/usr/bin:/bin"},
                                  {"XDG_CACHE_HOME", cache_home.string()}}) {
      if (std::none_of(env.begin(), env.end(), [&](const auto& set) { return set.first == name; })) {
        env.emplace_back(name, value);
      }
    }
    auto result = runner.run({.argv = args, .extra_env = env, .capture_stderr = true});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    last_err = result.err;
    return result.out;
  }

  int blame_runs() const {
    std::ifstream in(scratch / "git-runs.txt");
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line == "blame";
    return count;
  }

  std::vector<fs::path> entries() const {
    std::vector<fs::path> found;
    if (!fs::exists(cache_folder())) return found;
    for (const auto& entry : fs::recursive_directory_iterator(cache_folder())) {
      if (entry.is_regular_file() && entry.path().extension() == ".blame") found.push_back(entry.path());
    }
    return found;
  }

  fs::path cache_folder() const { return cache_home / "quarvex" / "gitinspector-blame"; }

  TempDir scratch;
  GitRepo repo{scratch / "project"};
  fs::path cache_home = scratch / "cache";
  PosixProcessRunner runner;
  std::string last_err;
};

const std::vector<std::vector<std::string>> kRuns = {
    {"--format=json", "-m", "-r", "-l", "-T", "-w"},
    {"--format=json", "-r", "--since=2021-02-01", "--until=2021-02-28"},
    {"--format=json", "-r", "-f", "c,py,h"},
};

TEST_F(BlameCacheRuns, ReportsAreTheUncachedOnesAndTheSecondRunBlamesNothing) {
  for (const auto& args : kRuns) {
    SCOPED_TRACE(args[1]);
    const std::string uncached = report(args, {{"QUARVEX_GITINSPECTOR_CACHE_MB", "0"}});
    EXPECT_GT(blame_runs(), 0);
    EXPECT_EQ(report(args), uncached);  // fills the cache
    EXPECT_EQ(report(args), uncached);
    EXPECT_EQ(blame_runs(), 0);
  }
  EXPECT_FALSE(entries().empty());
  EXPECT_EQ(fs::status(cache_folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(repo.git({"status", "--porcelain", "--ignored"}), "");
}

TEST_F(BlameCacheRuns, ANewMailmapOrCommitIsBlamedAfresh) {
  const auto& args = kRuns[0];
  report(args);
  write_file(repo.path() / ".mailmap", "Robert <bob@example.com> Bob <bob@example.com>\n");
  const std::string mapped = report(args);
  EXPECT_GT(blame_runs(), 0);
  EXPECT_EQ(mapped, report(args, {{"QUARVEX_GITINSPECTOR_CACHE_MB", "0"}}));
  EXPECT_NE(mapped.find("Robert"), std::string::npos);
  repo.commit({"Cy", "cy@example.com"}, "2021-04-04 10:00:00 +0000", {{"a.c", "int z;\n"}});
  const std::string after_commit = report(args);
  EXPECT_GT(blame_runs(), 0);
  EXPECT_NE(after_commit.find("Cy"), std::string::npos);
}

// Ann writes 20 lines, Bob 10, Carl 1, in three commits; a clone of depth 1 sees only Carl's.
class RewrittenHistories : public BlameCacheRuns {
 protected:
  void SetUp() override {
    BlameCacheRuns::SetUp();
    std::string text;
    for (int line = 0; line < 20; ++line) text += "int a" + std::to_string(line) + ";\n";
    origin.commit({"Ann", "ann@example.com"}, "2021-01-04 10:00:00 +0000", {{"m.c", text}});
    for (int line = 0; line < 10; ++line) text += "int b" + std::to_string(line) + ";\n";
    origin.commit({"Bob", "bob@example.com"}, "2021-02-04 10:00:00 +0000", {{"m.c", text}});
    origin.commit({"Carl", "carl@example.com"}, "2021-03-04 10:00:00 +0000", {{"m.c", text + "int c;\n"}});
  }
  std::string clone(const std::string& name, std::vector<std::string> options = {}) {
    const std::string folder = (scratch / name).string();
    options.insert(options.begin(), {"clone", "-q"});
    options.insert(options.end(), {"file://" + origin.folder(), folder});
    origin.git(options);
    return folder;
  }
  // Bob's lines, in his own report and in git's.
  static bool bob_owns_lines(const std::string& report) { return report.find("\"Bob\"") != std::string::npos; }

  GitRepo origin{scratch / "origin"};
  const std::vector<std::string> args = {"--format=json", "-r"};
};

TEST_F(RewrittenHistories, ADeepenedShallowCloneIsBlamedAfresh) {
  const std::string folder = clone("shallow", {"--depth", "1"});
  const std::string shallow = report_of(folder, args);
  EXPECT_FALSE(bob_owns_lines(shallow));  // Carl's boundary commit holds every line
  origin.git({"-C", folder, "fetch", "-q", "--unshallow"});
  const std::string deepened = report_of(folder, args);
  EXPECT_EQ(deepened, uncached_report(folder, args));
  EXPECT_TRUE(bob_owns_lines(deepened));
  EXPECT_EQ(report_of(folder, args), deepened);
  EXPECT_EQ(blame_runs(), 0);  // and the deepened history's entries are kept
}

TEST_F(RewrittenHistories, AFullCloneAfterAShallowCloneOfTheSameCommitIsBlamedAfresh) {
  report_of(clone("shallow", {"--depth", "1"}), args);
  const std::string full = clone("full");
  EXPECT_EQ(report_of(full, args), uncached_report(full, args));
  EXPECT_TRUE(bob_owns_lines(report_of(full, args)));
}

TEST_F(RewrittenHistories, AReplacedCommitIsBlamedAfresh) {
  const std::string folder = clone("full");
  const std::string before = report_of(folder, args);
  GitRepo clone_repo{folder};  // opens the clone; init keeps what is there
  const std::string bob_commit = clone_repo.git({"rev-parse", "HEAD~1"}).substr(0, 40);
  std::string object = clone_repo.git({"cat-file", "commit", bob_commit});
  for (const char* who : {"author Bob <bob@example.com>", "committer Bob <bob@example.com>"}) {
    const std::string role = std::string(who).substr(0, std::string(who).find(' '));
    object.replace(object.find(who), std::string(who).size(), role + " Dan <dan@example.com>");
  }
  write_file(scratch / "dan.commit", object);
  const std::string dan_commit =
      clone_repo.git({"hash-object", "-t", "commit", "-w", (scratch / "dan.commit").string()}).substr(0, 40);
  clone_repo.git({"replace", bob_commit, dan_commit});
  const std::string replaced = report_of(folder, args);
  EXPECT_EQ(replaced, uncached_report(folder, args));
  EXPECT_NE(replaced, before);
  EXPECT_NE(replaced.find("\"Dan\""), std::string::npos);
}

TEST(BlameCacheFolder, OnlyAFolderOfTheUserAloneBelowABaseOthersCannotRearrangeIsUsed) {
  using gitinspector::CacheFolderRole;
  using Kind = FileOwnership::Kind;
  constexpr unsigned me = 1000, other = 65534, root = 0;
  struct Case {
    FileOwnership folder;
    CacheFolderRole role;
    std::string refusal;
  };
  const std::string by_others = "can be written by other users", not_mine = "belongs to another user";
  const Case cases[] = {
      {{Kind::folder, me, 0700}, CacheFolderRole::own, ""},
      {{Kind::folder, me, 0755}, CacheFolderRole::own, ""},  // made private on use
      {{Kind::folder, me, 0777}, CacheFolderRole::own, by_others},
      {{Kind::folder, me, 0770}, CacheFolderRole::own, by_others},
      {{Kind::folder, me, 01777}, CacheFolderRole::own, by_others},
      {{Kind::folder, other, 0777}, CacheFolderRole::own, not_mine},
      {{Kind::folder, other, 0700}, CacheFolderRole::own, not_mine},
      {{Kind::folder, root, 0755}, CacheFolderRole::own, not_mine},
      {{Kind::link, me, 0777}, CacheFolderRole::own, "is a symbolic link"},
      {{Kind::file, me, 0600}, CacheFolderRole::own, "is not a folder"},
      {{Kind::missing, 0, 0}, CacheFolderRole::own, "is not a folder"},
      {{Kind::folder, me, 0755}, CacheFolderRole::base, ""},
      {{Kind::folder, me, 0775}, CacheFolderRole::base, ""},
      {{Kind::folder, root, 01777}, CacheFolderRole::base, ""},  // /tmp
      {{Kind::folder, root, 0777}, CacheFolderRole::base, by_others},
      {{Kind::folder, me, 0777}, CacheFolderRole::base, by_others},
      {{Kind::folder, other, 01777}, CacheFolderRole::base, not_mine},
      {{Kind::folder, other, 0755}, CacheFolderRole::base, not_mine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder.owner) + " " + std::to_string(c.folder.mode));
    EXPECT_EQ(gitinspector::cache_folder_refusal(c.folder, me, c.role), c.refusal);
  }
}

// Each folder someone else could have set up gives no cache and one warning line, never a failure,
// and nothing of the repository goes into it.
TEST_F(BlameCacheRuns, AFolderSomeoneElseControlsGivesNoCacheWithOneWarning) {
  const std::string uncached = report(kRuns[0], {{"QUARVEX_GITINSPECTOR_CACHE_MB", "0"}});
  const fs::path quarvex = cache_home / "quarvex";
  struct Case {
    fs::path folder;
    unsigned owner;
    fs::perms mode;
    std::string refusal;
  };
  const unsigned me = current_user_id();
  const std::vector<Case> cases = {
      {quarvex, 65534, fs::perms::all, quarvex.string() + " belongs to another user"},
      {cache_folder(), 65534, fs::perms::all, cache_folder().string() + " belongs to another user"},
      {cache_folder(), me, fs::perms::all, cache_folder().string() + " can be written by other users"},
      {quarvex, me, fs::perms::owner_all | fs::perms::group_all, quarvex.string() + " can be written by other users"},
      {cache_home, me, fs::perms::all, cache_home.string() + " can be written by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    fs::remove_all(cache_home);
    fs::create_directories(c.folder);
    fs::permissions(c.folder, c.mode);
    if (c.owner != me && ::chown(c.folder.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) continue;  // not root
    EXPECT_EQ(report(kRuns[0]), uncached);
    EXPECT_EQ(last_err, "gitinspector: no blame cache: " + c.refusal + "\n");
    EXPECT_EQ(report(kRuns[0]), uncached);
    EXPECT_GT(blame_runs(), 0);
    EXPECT_TRUE(entries().empty());
  }
}

TEST_F(BlameCacheRuns, EntriesAreTheUsersAloneAndOnlyItsOwnSealedEntriesCount) {
  const auto& args = kRuns[0];
  const std::string uncached = report(args);
  EXPECT_EQ(last_err, "");
  ASSERT_FALSE(entries().empty());
  for (const auto& item : fs::recursive_directory_iterator(cache_home)) {
    const auto mode = item.status().permissions() & fs::perms::all;
    EXPECT_EQ(mode, item.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write)
        << item.path();
  }
  // Entries forged as anyone could: Ann's lines said to be Mallory's, under a plain digest.
  for (const fs::path& entry : entries()) {
    const std::string text = read_text(entry);
    std::istringstream header(text.substr(0, text.find('\n')));
    std::string magic, version;
    std::size_t key_size = 0;
    header >> magic >> version >> key_size;
    const std::string body = text.substr(text.find('\n') + 1);
    const std::string key = body.substr(0, key_size);
    std::string output = body.substr(key_size);
    for (std::size_t at; (at = output.find("author Ann")) != std::string::npos;)
      output.replace(at, 10, "author Mallory");
    for (const char* forged_version : {"1", "2"}) {
      write_file(entry, std::string("quarvex-blame-cache ") + forged_version + " " + std::to_string(key.size()) + " " +
                            std::to_string(output.size()) + " " + gitinspector::md5_hex(key + output) + "\n" + key +
                            output);
      EXPECT_EQ(report(args), uncached) << forged_version;
    }
  }
  EXPECT_EQ(report(args).find("Mallory"), std::string::npos);
  // A key that others could read is no key: a new one is made, and the entries sealed with it.
  fs::permissions(cache_folder() / "seal.key", fs::perms::owner_read | fs::perms::others_read);
  EXPECT_EQ(report(args), uncached);
  EXPECT_GT(blame_runs(), 0);
  EXPECT_EQ(fs::status(cache_folder() / "seal.key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(report(args), uncached);
  EXPECT_EQ(blame_runs(), 0);
}

TEST_F(BlameCacheRuns, DamagedEntriesAreIgnoredAndReplaced) {
  const auto& args = kRuns[0];
  const std::string uncached = report(args);
  const auto stored = entries();
  ASSERT_GE(stored.size(), 3u);
  const std::vector<std::string> damage = {"", "quarvex-blame-cache 1 5 5 0123\nshort", "not an entry at all\n"};
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::string text = read_text(stored[i]);
    if (i < damage.size()) {
      text = damage[i];
    } else {
      text.back() ^= 1;  // one flipped bit in the output
    }
    write_file(stored[i], text);
  }
  EXPECT_EQ(report(args), uncached);
  EXPECT_EQ(blame_runs(), static_cast<int>(stored.size()));
  EXPECT_EQ(report(args), uncached);
  EXPECT_EQ(blame_runs(), 0);  // rewritten whole
}

TEST_F(BlameCacheRuns, TheOldestEntriesGoBeyondTheBound) {
  const fs::path old_entry = cache_folder() / "00" / "old.blame", other_file = cache_folder() / "notes.txt";
  write_file(old_entry, std::string(2 << 20, 'x'));
  write_file(other_file, "kept");
  fs::last_write_time(old_entry, fs::file_time_type::clock::now() - std::chrono::hours(48));
  const std::string text = report(kRuns[0], {{"QUARVEX_GITINSPECTOR_CACHE_MB", "1"}});
  EXPECT_FALSE(fs::exists(old_entry));
  EXPECT_TRUE(fs::exists(other_file));
  EXPECT_EQ(report(kRuns[0], {{"QUARVEX_GITINSPECTOR_CACHE_MB", "1"}}), text);
  EXPECT_EQ(blame_runs(), 0);  // the fresh entries stayed
}

TEST_F(BlameCacheRuns, TheCacheFolderFollowsXdgThenHomeAndStaysOutOfTheRepository) {
  const fs::path home = scratch / "home";
  report(kRuns[0], {{"XDG_CACHE_HOME", "relative/ignored"}, {"HOME", home.string()}});
  EXPECT_TRUE(fs::exists(home / ".cache" / "quarvex" / "gitinspector-blame"));
  EXPECT_FALSE(fs::exists(repo.path() / "relative"));

  // A home inside the analysed repository: no cache at all.
  const std::string uncached = report(kRuns[0], {{"XDG_CACHE_HOME", ""}, {"HOME", repo.folder()}});
  EXPECT_FALSE(fs::exists(repo.path() / ".cache"));
  EXPECT_EQ(report(kRuns[0], {{"XDG_CACHE_HOME", ""}, {"HOME", repo.folder()}}), uncached);
  EXPECT_GT(blame_runs(), 0);
}

}  // namespace
}  // namespace quarvex
