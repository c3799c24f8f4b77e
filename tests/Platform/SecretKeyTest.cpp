#include "Quarvex/Platform/SecretKey.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(SecretKey, MadeOnceOnlyForTheUserAndKeptAcrossReads) {
  TempDir dir;
  const fs::path file = dir / "data" / "pseudonym.key";
  const std::string key = read_or_make_secret_key(file);
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_or_make_secret_key(file), key);

  fs::permissions(file, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  EXPECT_EQ(read_or_make_secret_key(file), key);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SecretKey, RefusesAFileWithoutFolderAndAnEmptyKey) {
  TempDir dir(TempDir::Enter::yes);
  EXPECT_THROW(read_or_make_secret_key("pseudonym.key"), std::exception);
  fs::create_directory(dir / "data");
  { std::ofstream(dir / "data" / "pseudonym.key") << "\n"; }
  EXPECT_THROW(read_or_make_secret_key(dir / "data" / "pseudonym.key"), std::exception);
}

TEST(SecretKey, HmacMatchesTheStandardTestVector) {
  // RFC 4231, test case 2.
  EXPECT_EQ(hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
}  // namespace quarvex
