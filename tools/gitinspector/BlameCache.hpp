#pragma once
// `git blame` output kept between runs, one file per blamed path and everything the output
// depends on, in the user's cache folder. Deleting the folder at any time is safe: entries are
// written atomically, a damaged or foreign entry counts as missing, and the oldest entries go
// once the folder outgrows its bound.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace gitinspector {

class BlameCache {
 public:
  // $XDG_CACHE_HOME/quarvex/gitinspector-blame (an absolute XDG_CACHE_HOME only), else
  // $HOME/.cache/quarvex/gitinspector-blame; nullopt when there is neither or the folder would lie
  // inside `repository_root`.
  static std::optional<std::filesystem::path> default_folder(const std::filesystem::path& repository_root);

  BlameCache(std::filesystem::path folder, std::uintmax_t max_bytes);

  // The stored output for `key`, else run() stored and returned. Cache trouble never fails a run.
  std::string find_or_run(const std::string& key, const std::function<std::string()>& run) const;
  std::optional<std::string> find(const std::string& key) const;
  void store(const std::string& key, const std::string& output) const;
  // Removes the least recently used entries until the folder holds at most the bound.
  void trim() const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path entry_path(const std::string& key) const;

  std::filesystem::path folder_;
  std::uintmax_t max_bytes_;
};

}  // namespace gitinspector
