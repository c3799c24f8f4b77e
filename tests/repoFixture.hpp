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

namespace quarvex::testing {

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

  std::string git(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string>> env = {}) const {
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
    return {{"GIT_AUTHOR_NAME", author.name},    {"GIT_AUTHOR_EMAIL", author.email},
            {"GIT_AUTHOR_DATE", date},           {"GIT_COMMITTER_NAME", author.name},
            {"GIT_COMMITTER_EMAIL", author.email}, {"GIT_COMMITTER_DATE", date}};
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

}  // namespace quarvex::testing
