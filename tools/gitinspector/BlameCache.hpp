#pragma once
// `git blame` output kept between runs, one file per blamed path and everything the output
// depends on, in the user's cache folder. Deleting the folder at any time is safe: entries are
// written atomically, a damaged or foreign entry counts as missing, and the oldest entries go
// once the folder outgrows its bound. Blame output holds the repository's text, so the folder
// must be the user's alone: entries are the user's to read only, and each is sealed with a key
// kept in the folder, so an entry that anyone else made counts as missing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Quarvex/Platform/FileOwnership.hpp"

namespace gitinspector {

// The folders from the cache base down: the base may be a shared one (such as /tmp) when only
// its owners may remove what is in it; ours below it must be the user's alone.
enum class CacheFolderRole { base, own };

// Why the cache may not use a folder, empty when it may.
std::string cache_folder_refusal(const quarvex::FileOwnership& folder, unsigned user, CacheFolderRole role);

class BlameCache {
 public:
  // $XDG_CACHE_HOME/quarvex/gitinspector-blame (an absolute XDG_CACHE_HOME only), else
  // $HOME/.cache/quarvex/gitinspector-blame; nullopt when there is neither or the folder would lie
  // inside `repository_root`.
  static std::optional<std::filesystem::path> default_folder(const std::filesystem::path& repository_root);

  struct Opened;
  // `folder` as default_folder gives it, BASE/quarvex/gitinspector-blame: creates what is missing
  // (the two folders of ours for the user alone) and the key; what stands in the way gives no
  // cache and the reason, never a failure.
  static Opened open(const std::filesystem::path& folder, std::uintmax_t max_bytes);

  // The stored output for `key`, else run() stored and returned. Cache trouble never fails a run.
  std::string find_or_run(const std::string& key, const std::function<std::string()>& run) const;
  std::optional<std::string> find(const std::string& key) const;
  void store(const std::string& key, const std::string& output) const;
  // Removes the least recently used entries until the folder holds at most the bound.
  void trim() const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  BlameCache(std::filesystem::path folder, std::uintmax_t max_bytes, std::string seal_key);

  std::filesystem::path entry_path(const std::string& key) const;
  std::string seal(const std::string& key, const std::string& output) const;

  std::filesystem::path folder_;
  std::uintmax_t max_bytes_;
  std::string seal_key_;
};

struct BlameCache::Opened {
  std::optional<BlameCache> cache;
  std::string refusal;  // "FOLDER belongs to another user", when there is no cache
};

}  // namespace gitinspector
