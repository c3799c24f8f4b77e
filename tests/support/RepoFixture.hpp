#pragma once
// Small real git repositories and a stand-in gitinspector for the repository-analysis tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Platform/ProcessRunner.hpp"

namespace quarvex::test_support {

namespace fs = std::filesystem;

inline void write_file(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Author {
  std::string name;
  std::string email;
};

// A repository whose commits have fixed authors, dates and zones.
class GitRepo {
 public:
  explicit GitRepo(fs::path path) : path_(std::move(path)) {
    fs::create_directories(path_);
    git({"init", "-q", "-b", "master"});
    git({"config", "user.name", "Fixture"});
    git({"config", "user.email", "fixture@example.com"});
    git({"config", "commit.gpgsign", "false"});
  }

  const fs::path& path() const { return path_; }
  std::string folder() const { return path_.string(); }

  std::string git(const std::vector<std::string>& args,
                  std::vector<std::pair<std::string, std::string>> env = {}) const {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace_back("LC_ALL", "C");
    env.emplace_back("GIT_CONFIG_NOSYSTEM", "1");
    auto result = runner_.run({.argv = argv, .cwd = path_, .extra_env = env, .capture_stderr = true});
    EXPECT_EQ(result.exit_code, 0) << "git " << args.front() << ": " << result.err;
    return result.out;
  }

  // `date` as git takes it, e.g. "2020-03-05 00:30:00 +0100"; files are written before committing.
  void commit(const Author& author, const std::string& date, const std::map<std::string, std::string>& files,
              const std::string& message = "change") const {
    for (const auto& [name, content] : files) {
      write_file(path_ / name, content);
      git({"add", "--", name});
    }
    std::vector<std::string> args{"commit", "-q", "--allow-empty", "-m", message};
    git(args, identity(author, date));
  }

  // Merges `branch` into the current branch with a merge commit by `author`.
  void merge(const Author& author, const std::string& date, const std::string& branch) const {
    git({"merge", "-q", "--no-ff", "-m", "merge " + branch, branch}, identity(author, date));
  }

 private:
  static std::vector<std::pair<std::string, std::string>> identity(const Author& author, const std::string& date) {
    return {{"GIT_AUTHOR_NAME", author.name},    {"GIT_AUTHOR_EMAIL", author.email},    {"GIT_AUTHOR_DATE", date},
            {"GIT_COMMITTER_NAME", author.name}, {"GIT_COMMITTER_EMAIL", author.email}, {"GIT_COMMITTER_DATE", date}};
  }

  fs::path path_;
  mutable PosixProcessRunner runner_;
};

// A stand-in gitinspector: records its arguments, one a line, and prints a canned report.
inline fs::path write_fake_gitinspector(const fs::path& folder, const std::string& report) {
  write_file(folder / "report.json", report);
  fs::path script = folder / "fake-gitinspector";
  write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "argv.txt").string() + "'\ncat '" +
                         (folder / "report.json").string() + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

inline std::vector<std::string> recorded_arguments(const fs::path& folder) {
  std::vector<std::string> lines;
  std::ifstream in(folder / "argv.txt");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quarvex::test_support

namespace quarvex::test_support {

const Author kAlice{"Alice", "alice@example.com"};
const Author kAlly{"Ally", "alice@example.com"};  // mapped to Alice by the mailmap
const Author kBob{"bob", "bob@example.com"};
const Author kBot{"Bob [bot]", "bot@example.com"};
const Author kJuergen{"J\xc3\xbcrgen Gro\xc3\x9f", "juergen@example.com"};
const Author kJane{"Doe, Jane", "jane@example.com"};

// One history with the cases the analyses must tell apart, oldest first:
//  1 Alice    2020-03-01 10:00 +0000  .mailmap + a.txt (3 lines)       2 files, +4
//  2 Jürgen   2020-03-05 00:30 +0100  a.txt one line replaced          1 file, +1 -1  (UTC 03-04)
//  3 bob      2020-03-06 12:00 +0000  empty commit
//  4 Bob[bot] 2020-03-07 09:00 +0000  binary file                      1 file, 0 0
//  5 Jane     2020-03-08 09:00 +0000  c.txt (2 lines)                  1 file, +2
//  6 Alice    2020-03-09 08:00 +0000  f.txt on branch feature          1 file, +1
//  7 bob      2020-03-09 09:00 +0000  b.txt on master                  1 file, +1
//  8 Alice    2020-03-10 10:00 +0000  merge of feature
//  9 Ally     2020-03-11 23:30 -0200  a.txt two lines deleted          1 file, -2     (UTC 03-12)
inline void build_sample_history(const GitRepo& repo) {
  repo.commit(kAlice, "2020-03-01 10:00:00 +0000",
              {{".mailmap", "Alice <alice@example.com> Ally <alice@example.com>\n"}, {"a.txt", "one\ntwo\nthree\n"}},
              "start");
  repo.commit(kJuergen, "2020-03-05 00:30:00 +0100", {{"a.txt", "one\nTWO\nthree\n"}}, "shout");
  repo.commit(kBob, "2020-03-06 12:00:00 +0000", {}, "nothing");
  repo.commit(kBot, "2020-03-07 09:00:00 +0000", {{"bin.dat", std::string("\x00\x01\x02\xff", 4)}}, "binary");
  repo.commit(kJane, "2020-03-08 09:00:00 +0000", {{"c.txt", "x\ny\n"}}, "comma");
  repo.git({"checkout", "-q", "-b", "feature"});
  repo.commit(kAlice, "2020-03-09 08:00:00 +0000", {{"f.txt", "f\n"}}, "feature");
  repo.git({"checkout", "-q", "master"});
  repo.commit(kBob, "2020-03-09 09:00:00 +0000", {{"b.txt", "b\n"}}, "bee");
  repo.merge(kAlice, "2020-03-10 10:00:00 +0000", "feature");
  repo.commit(kAlly, "2020-03-11 23:30:00 -0200", {{"a.txt", "one\n"}}, "trim");
}

}  // namespace quarvex::test_support
