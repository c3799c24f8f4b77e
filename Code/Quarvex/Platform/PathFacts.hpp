#pragma once
// What the file system says of a path itself (a link is not followed), for deciding whether a
// folder is the user's own.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace quarvex {

struct PathFacts {
  bool is_symlink = false;
  bool is_directory = false;
  uid_t owner = 0;
  mode_t mode = 0;  // the permission bits
  bool group_or_others_may_write() const { return (mode & 0022) != 0; }
};

// lstat(2) of `path`; nullopt when there is nothing there. Throws QuarvexError on another failure.
std::optional<PathFacts> path_facts(const std::filesystem::path& path);

// mkdir(2) of `folder` with rights for the user alone; false when something is there already.
// Throws QuarvexError on another failure.
bool make_private_folder(const std::filesystem::path& folder);

// The real user id this program runs as.
uid_t current_user();

}  // namespace quarvex
