#include "Quarvex/Platform/FileOwnership.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace quarvex {

FileOwnership file_ownership(const std::filesystem::path& path, bool follow_links) {
  struct stat facts {};
  const int failed = follow_links ? ::stat(path.c_str(), &facts) : ::lstat(path.c_str(), &facts);
  if (failed != 0) return {};
  FileOwnership::Kind kind = FileOwnership::Kind::other;
  if (S_ISDIR(facts.st_mode)) kind = FileOwnership::Kind::folder;
  if (S_ISREG(facts.st_mode)) kind = FileOwnership::Kind::file;
  if (S_ISLNK(facts.st_mode)) kind = FileOwnership::Kind::link;
  return {kind, static_cast<unsigned>(facts.st_uid), static_cast<unsigned>(facts.st_mode & 07777)};
}

unsigned current_user_id() { return static_cast<unsigned>(::geteuid()); }

}  // namespace quarvex
