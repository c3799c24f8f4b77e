#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Quarvex/Utils/TextFile.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

// Both reads give the file's bytes as they are (NUL and non-UTF-8 bytes too); the paged one has
// zero bytes past the end, where a reader that looks ahead finds them.
TEST(TextFile, ReadsEveryByteAndOnlyTheFile) {
  test_support::TempDir dir;
  const std::string bytes = std::string("{\"a\": \"f\xc3\xbcr\"}\n\0\xff", 17) + std::string(3 << 20, 'x');
  std::ofstream(dir / "log.json", std::ios::binary) << bytes;
  std::ofstream(dir / "empty.json");

  EXPECT_EQ(read_whole_file(dir / "log.json"), bytes);
  const auto paged = read_whole_file_to_pages(dir / "log.json", 64);
  ASSERT_TRUE(paged);
  EXPECT_EQ(paged->text(), bytes);
  EXPECT_EQ(std::string(paged->pages.data() + bytes.size(), 64), std::string(64, '\0'));

  const auto empty = read_whole_file_to_pages(dir / "empty.json", 64);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text(), "");
  EXPECT_EQ(read_whole_file_to_pages(dir / "missing.json", 64), std::nullopt);
  EXPECT_EQ(read_whole_file_to_pages(dir / ".", 64), std::nullopt);  // a folder is no file
}

TEST(TextFile, PagedBytesMoveWithoutACopy) {
  test_support::TempDir dir;
  std::ofstream(dir / "log.json") << "[1, 2]";
  auto first = read_whole_file_to_pages(dir / "log.json", 64);
  ASSERT_TRUE(first);
  const char* where = first->pages.data();
  FileBytes moved = std::move(*first);
  EXPECT_EQ(moved.pages.data(), where);
  EXPECT_EQ(first->pages.data(), nullptr);
  first = read_whole_file_to_pages(dir / "log.json", 64);
  moved = std::move(*first);  // the earlier pages go back
  EXPECT_EQ(moved.text(), "[1, 2]");
}

}  // namespace
}  // namespace quarvex
