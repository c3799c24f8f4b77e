#pragma once
// Who owns a file or folder and who may write it: what a folder shared with other local users
// is judged by before anything of ours goes into it.
#include <filesystem>

namespace quarvex {

struct FileOwnership {
  enum class Kind { missing, folder, file, link, other };
  Kind kind = Kind::missing;
  unsigned owner = 0;  // user id
  unsigned mode = 0;   // permission bits with set-id and sticky (07777)
};

// `follow_links` false: a symbolic link is judged itself, as Kind::link.
FileOwnership file_ownership(const std::filesystem::path& path, bool follow_links);

// The effective user id of this process.
unsigned current_user_id();

}  // namespace quarvex
