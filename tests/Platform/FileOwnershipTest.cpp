#include "Quarvex/Platform/FileOwnership.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using Kind = FileOwnership::Kind;

TEST(FileOwnership, TellsKindOwnerAndModeAndJudgesALinkItselfWhenAsked) {
  test_support::TempDir dir;
  std::ofstream(dir / "file") << "x";
  fs::permissions(dir / "file", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(dir / "shared");
  fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
  fs::create_directory_symlink(dir / "shared", dir / "link");

  const FileOwnership file = file_ownership(dir / "file", false);
  EXPECT_EQ(file.kind, Kind::file);
  EXPECT_EQ(file.owner, current_user_id());
  EXPECT_EQ(file.mode, 0600u);
  EXPECT_EQ(file_ownership(dir / "shared", false).mode, 01777u);
  EXPECT_EQ(file_ownership(dir / "link", false).kind, Kind::link);
  EXPECT_EQ(file_ownership(dir / "link", true).kind, Kind::folder);
  EXPECT_EQ(file_ownership(dir / "missing", true).kind, Kind::missing);
  if (::chown((dir / "file").c_str(), 65534, static_cast<gid_t>(-1)) == 0) {
    EXPECT_EQ(file_ownership(dir / "file", false).owner, 65534u);
  }
}

}  // namespace
}  // namespace quarvex
