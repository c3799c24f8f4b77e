#pragma once
// Every git run of ours goes through here. The repositories we read are other people's: their
// .git/config and attributes must never make git start a program of theirs (hooks, fsmonitor,
// filter drivers, textconv and external diff, signature programs, pagers, editors, transports
// of a lazy fetch). Each run gets our own settings on top of the repository's.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Platform/ProcessRunner.hpp"

namespace quarvex {

using GitSetting = std::pair<std::string, std::string>;

struct GitRun {
  std::vector<std::string> arguments;  // after "git", the subcommand first
  std::vector<GitSetting> settings;    // our own configuration for this run
  std::vector<std::pair<std::string, std::string>> extra_env;
  bool capture_stderr = false;
  std::optional<std::filesystem::path> stdout_file;
  std::optional<std::filesystem::path> stdin_file;
  bool ends_on_stop = true;  // see ProcessSpec
};

class GitCommand {
 public:
  GitCommand(ProcessRunner& runner, std::filesystem::path repository);

  // Safe to call from several threads at once.
  ProcessResult run(GitRun run) const;
  // What `run` hands to the runner.
  ProcessSpec spec(GitRun run) const;

 private:
  // The filter drivers the repository's own configuration defines, each switched off; read once, on the first run that
  // may touch the work tree.
  const std::vector<GitSetting>& disabled_filters() const;

  ProcessRunner& runner_;
  std::filesystem::path repository_;
  mutable std::once_flag filters_read_;
  mutable std::vector<GitSetting> disabled_filters_;
};

}  // namespace quarvex
