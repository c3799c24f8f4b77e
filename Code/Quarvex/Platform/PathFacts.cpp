#include "Quarvex/Platform/PathFacts.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {

std::optional<PathFacts> path_facts(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw QuarvexError("Cannot look at " + path.string() + ": " + std::strerror(errno));
  }
  return PathFacts{.is_symlink = S_ISLNK(info.st_mode),
                   .is_directory = S_ISDIR(info.st_mode),
                   .owner = info.st_uid,
                   .mode = static_cast<mode_t>(info.st_mode & 07777)};
}

bool make_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return false;
  throw QuarvexError("Cannot make the folder " + folder.string() + ": " + std::strerror(errno));
}

uid_t current_user() { return ::getuid(); }

}  // namespace quarvex
