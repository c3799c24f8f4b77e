#include "Quarvex/Platform/BridgeStaticFiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(BridgeStaticFiles, AnUrlPathFindsOnlyRegularFilesUnderTheFolder) {
  TempDir base;
  fs::create_directories(base / "web" / "sub");
  std::ofstream(base / "web" / "index.html") << "start";
  std::ofstream(base / "web" / "sub" / "a.js") << "a";
  std::ofstream(base / "secret.txt") << "secret";
  fs::create_symlink(base / "secret.txt", base / "web" / "leak.txt");
  fs::create_directory_symlink(base / "web" / "sub", base / "web" / "inner");
  const fs::path root = fs::canonical(base / "web");

  struct Case {
    const char* path;
    StaticLookup lookup;
    const char* file;  // relative to the folder, when found
  };
  for (const Case& c :
       {Case{"/", StaticLookup::Found, "index.html"}, Case{"/sub/a.js", StaticLookup::Found, "sub/a.js"},
        Case{"/inner/a.js", StaticLookup::Found, "sub/a.js"}, Case{"", StaticLookup::Outside, ""},
        Case{"index.html", StaticLookup::Outside, ""}, Case{"/sub/../index.html", StaticLookup::Outside, ""},
        Case{"/./index.html", StaticLookup::Outside, ""}, Case{"/sub\\a.js", StaticLookup::Outside, ""},
        Case{"/leak.txt", StaticLookup::Outside, ""}, Case{"/sub", StaticLookup::Missing, ""},
        Case{"/nothing.html", StaticLookup::Missing, ""}}) {
    fs::path file;
    EXPECT_EQ(find_static(root, c.path, file), c.lookup) << c.path;
    EXPECT_EQ(file, *c.file ? root / c.file : fs::path()) << c.path;
  }
  fs::path file;
  EXPECT_EQ(find_static(root, std::string("/index.html\0.txt", 16), file), StaticLookup::Outside);
}

TEST(BridgeStaticFiles, TheTypeFollowsTheExtensionInAnyCase) {
  EXPECT_EQ(content_type_for("a/INDEX.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("m.mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("f.Woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("html"), "application/octet-stream");
  EXPECT_EQ(content_type_for("x.tar.gz"), "application/octet-stream");
}

}  // namespace
}  // namespace quarvex
