#pragma once
// A folder of entries kept between runs in the user's cache: the user's own and writable by no one
// else (made 0700; one that is another's or a symbolic link is not used), entries written whole
// with mode 0600, the least recently used going once the folder outgrows its bound. Deleting it at
// any time is safe. Trouble never fails the caller: an entry that cannot be read or written is
// simply missing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarvex {

// Removes the least recently used entries (files ending in `entry_suffix`, in any subfolder) until
// those left total at most `max_bytes`, and temporaries a stopped run left an hour or more ago.
void trim_cache_entries(const std::filesystem::path& folder, std::string_view entry_suffix, std::uintmax_t max_bytes);

class CacheFolder {
 public:
  // $XDG_CACHE_HOME/quarvex/NAME (an absolute XDG_CACHE_HOME only), else $HOME/.cache/quarvex/NAME;
  // nullopt when there is neither or when it would lie inside `repository`.
  static std::optional<std::filesystem::path> for_user(std::string_view name, const std::filesystem::path& repository);

  CacheFolder(std::filesystem::path folder, std::uintmax_t max_bytes, std::string entry_suffix);

  std::optional<std::string> read(const std::string& entry_name) const;  // marks it recently used
  void write(const std::string& entry_name, std::string_view text) const;

  const std::filesystem::path& path() const { return folder_; }

 private:
  // The folder, made if missing; false when it is not ours alone.
  bool usable() const;

  std::filesystem::path folder_;
  std::uintmax_t max_bytes_;
  std::string entry_suffix_;
};

}  // namespace quarvex
