#pragma once
// Reads what the report needs from git, every run through quarvex::GitCommand (argument vectors
// only, none of the repository's own programs, LC_ALL=C, the repository as the working directory). Blame runs go in
// parallel over a bounded number of children.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Analysis.hpp"
#include "BlameCache.hpp"
#include "GitData.hpp"
#include "Quarvex/Platform/GitCommand.hpp"
#include "Quarvex/Platform/GitLogCache.hpp"

namespace gitinspector {

struct Repository {
  std::filesystem::path root;  // the top-level folder (the git folder of a bare repository)
  std::string name;            // its last component
};

class GitReader {
 public:
  // nullopt when `folder` is not inside a git repository.
  static std::optional<Repository> locate(quarvex::ProcessRunner& runner, const std::filesystem::path& folder);

  GitReader(quarvex::ProcessRunner& runner, std::filesystem::path root, unsigned jobs);

  // The non-merge commits reachable from HEAD inside the bounds, newest first; none in a
  // repository without commits.
  std::vector<Commit> log(const std::optional<std::string>& since, const std::optional<std::string>& until);
  std::vector<std::string> tree(const std::string& revision);
  // One entry per path, in the order of `paths`, whatever order the runs finish in.
  std::vector<BlamedFile> blame(const std::string& revision, const std::vector<std::string>& paths,
                                const std::optional<std::string>& since);
  std::vector<FileText> read_files(const std::string& revision, const std::vector<std::string>& paths);

  // From now on blame output is taken from and kept in `cache` (nullptr: none).
  void use_blame_cache(const BlameCache* cache) { blame_cache_ = cache; }
  // The same for the output of the log pass.
  void use_log_cache(const quarvex::GitLogCache* cache) { log_cache_ = cache; }

 private:
  quarvex::ProcessResult git(std::vector<std::string> args, bool must_succeed = true);
  // What blame output depends on besides the path: the commit, the options, the .mailmap, the
  // settings blame reads and the history's rewrites.
  std::string blame_cache_key(const std::string& revision, const std::vector<std::string>& options);
  // What replace refs, grafts and a shallow history's cut make of the commits.
  std::string history_rewrites();

  const BlameCache* blame_cache_ = nullptr;
  const quarvex::GitLogCache* log_cache_ = nullptr;

  quarvex::GitCommand git_;
  std::filesystem::path root_;
  unsigned jobs_;
};

// Runs task(0) … task(count - 1) on at most `jobs` threads.
void run_parallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& task);

}  // namespace gitinspector
