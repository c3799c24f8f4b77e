#include "Quarvex/Platform/PageStore.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Quarvex/Utils/Errors.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

TEST(PageStore, KeptValuesOutliveTheStoreInAFolderOnlyTheUserEnters) {
  test_support::TempDir temp;
  const fs::path folder = temp.path() / ".quarvex-page";
  {
    PageStore store(folder);
    EXPECT_EQ(store.all(), Json::object());  // no folder yet
    store.put("last-results", Json{{"received", {{"callbackGroupAnalysis", {1, 2}}}}});
    store.put("quarvex-time-zone", "Z");
    store.put("quarvex-time-zone", "+02:00");
  }
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  PageStore again(folder);
  EXPECT_EQ(again.all(), Json({{"last-results", {{"received", {{"callbackGroupAnalysis", {1, 2}}}}}},
                               {"quarvex-time-zone", "+02:00"}}));
}

TEST(PageStore, DamagedFilesAndStrangeNamesAreLeftOutAndBadNamesRefused) {
  test_support::TempDir temp;
  std::ofstream(temp.path() / "good.json") << R"({"a": 1})";
  std::ofstream(temp.path() / "broken.json") << R"({"a": )";
  std::ofstream(temp.path() / "Upper.json") << "1";
  std::ofstream(temp.path() / "notes.txt") << "1";
  PageStore store(temp.path());
  EXPECT_EQ(store.all(), Json({{"good", {{"a", 1}}}}));
  for (const std::string& name : std::vector<std::string>{"", "../x", "a/b", "A", "x.json", std::string(65, 'a')}) {
    EXPECT_FALSE(PageStore::valid_name(name)) << name;
    EXPECT_THROW(store.put(name, 1), QuarvexError) << name;
  }
  EXPECT_TRUE(PageStore::valid_name(std::string(64, 'a')));
  EXPECT_FALSE(fs::exists(temp.path().parent_path() / "x.json"));
}

// Writes of one page go out over several connections at once: a late one must not undo a later.
TEST(PageStore, AWriteCountedBeforeTheLastOfItsNameAndLoadIsLeftOut) {
  using Order = PageStore::WriteOrder;
  PageStore store;
  EXPECT_TRUE(store.put("quarvex-running", Json{{"name", "start_mining_project"}}, Order{"a1", 2}));
  EXPECT_FALSE(store.put("quarvex-running", nullptr, Order{"a1", 1}));  // the earlier command's end, come late
  EXPECT_FALSE(store.put("quarvex-running", nullptr, Order{"a1", 2}));
  EXPECT_TRUE(store.put("quarvex-state", Json{{"connected", true}}, Order{"a1", 1}));  // each name its own
  EXPECT_EQ(store.all()["quarvex-running"], Json({{"name", "start_mining_project"}}));
  EXPECT_TRUE(store.put("quarvex-running", nullptr, Order{"b2", 1}));  // a reloaded page starts anew
  EXPECT_TRUE(store.put("quarvex-running", Json("unordered")));        // without an order: always kept
  EXPECT_EQ(store.all()["quarvex-running"], "unordered");
}

TEST(PageStore, WithoutAFolderValuesLastForTheRun) {
  PageStore store;
  store.put("quarvex-recent-urls", Json::array({"http://a/"}));
  EXPECT_EQ(store.all(), Json({{"quarvex-recent-urls", {"http://a/"}}}));
}

}  // namespace
}  // namespace quarvex
