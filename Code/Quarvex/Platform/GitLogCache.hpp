#pragma once
// What a `git log` pass printed, kept between runs in the user's cache folder. An entry is found
// only under the same key: the commit HEAD names, the run as the runner sees it, the whole
// configuration, the git version, the .mailmap and attributes files, and what gives the same commit
// another history (the shallow boundary, replace refs, grafts). The folder is a CacheFolder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Platform/CacheFolder.hpp"
#include "Quarvex/Platform/GitCommand.hpp"

namespace quarvex {

class GitLogCache {
 public:
  // $XDG_CACHE_HOME/quarvex/git-log (an absolute XDG_CACHE_HOME only), else
  // $HOME/.cache/quarvex/git-log; nullopt when there is neither, when the folder would lie inside
  // `repository`, or when QUARVEX_GIT_LOG_CACHE_MB is 0 (it sets the bound, 256 MiB by default).
  static std::optional<GitLogCache> for_user(const std::filesystem::path& repository);

  GitLogCache(std::filesystem::path folder, std::uintmax_t max_bytes);

  // The standard output of `run`, a `git log` whose revision is HEAD, from the cache when an entry
  // has its key, else run, and kept when git succeeded.
  ProcessResult run(const GitCommand& git, const GitRun& run) const;

  // Everything the output of `run` depends on; nullopt when HEAD names no commit.
  static std::optional<std::string> key_of(const GitCommand& git, const GitRun& run);

  std::optional<std::string> find(const std::string& key) const;
  void store(const std::string& key, const std::string& output) const;

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  CacheFolder folder_;
};

// False when a --since/--until/--after/--before among `arguments` is not a date by itself
// (YYYY-MM-DD...): the commits of "2 weeks ago" change with the clock.
bool dates_are_fixed(const std::vector<std::string>& arguments);

}  // namespace quarvex
