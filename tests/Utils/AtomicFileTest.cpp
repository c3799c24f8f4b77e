#include "Quarvex/Utils/AtomicFile.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using ::testing::HasSubstr;

const std::vector<std::string> kSubfolders{"json", "csv", "xes", "ocel"};

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReplacementJournal, NamesOnlyPlainFilesOfItsFolderOrItsKnownSubfolders) {
  for (const std::string& entry : {std::string("a.json"), std::string("json/.Event_Logs_x_1.json.tmp-12-3"),
                                   std::string("ocel/Event_Logs_x_1.jsonocel"), std::string("csv/..a")}) {
    EXPECT_EQ(journal_entry_problem(entry, kSubfolders), "") << entry;
  }
  for (const std::string& entry :
       {std::string("/home/u/.bashrc"), std::string("../token_info.json"), std::string("json/../../x"),
        std::string(".."), std::string("."), std::string(""), std::string("json/"), std::string("json/.."),
        std::string("other/a.json"), std::string("json/sub/a.json"), std::string("/json/a.json"),
        std::string("json//a.json"), std::string("a\nb"), std::string("a\0b", 3), std::string("a\x7f"),
        std::string("json\t/a"), std::string("\xff/a")}) {
    EXPECT_THAT(journal_entry_problem(entry, kSubfolders), HasSubstr("not a file of its folder")) << Json(entry).dump();
  }
  EXPECT_NE(journal_entry_problem("ocel/a", {}), "");
}

// A journal someone else planted: whatever it names, nothing is moved and it stays.
TEST(ReplacementJournal, AHostileJournalIsRefusedWholeAndMovesNothing) {
  struct Case {
    const char* name;
    std::function<Json(const fs::path& outside)> entries;
  };
  const std::vector<Case> cases{
      {"absolute target",
       [](const fs::path& o) {
         return Json::array({Json::array({"json/planted", (o / "victim").string()})});
       }},
      {"absolute temporary",
       [](const fs::path& o) {
         return Json::array({Json::array({(o / "victim").string(), "json/planted"})});
       }},
      {"up and out",
       [](const fs::path&) {
         return Json::array({Json::array({"json/planted", "../outside/victim"})});
       }},
      {"into another subfolder",
       [](const fs::path&) {
         return Json::array({Json::array({"json/planted", "csv/x.csv"})});
       }},
      {"a good entry before a bad one",
       [](const fs::path& o) {
         return Json::array(
             {Json::array({"json/planted", "json/log.json"}), Json::array({"json/planted", (o / "victim").string()})});
       }},
      {"through a linked subfolder",
       [](const fs::path&) {
         return Json::array({Json::array({"xes/victim", "xes/moved"})});
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path logs = dir / "Event_Logs";
    const fs::path outside = dir / "outside";
    fs::create_directories(logs / "json");
    fs::create_directories(outside);
    std::ofstream(logs / "json/planted") << "planted";
    std::ofstream(logs / "json/log.json") << "log";
    std::ofstream(outside / "victim") << "victim";
    fs::create_directory_symlink(outside, logs / "xes");
    const fs::path journal = logs / ".Event_Logs_x_1.replacing";
    std::ofstream(journal) << c.entries(outside).dump();

    const std::vector<std::string> problems = repair_after_crash(logs, ".replacing", kSubfolders);
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_THAT(problems[0], HasSubstr("The replacement journal " + journal.string())) << c.name;
    EXPECT_THAT(problems[0], HasSubstr("left as it is")) << c.name;
    EXPECT_EQ(text_of(outside / "victim"), "victim") << c.name;
    EXPECT_EQ(text_of(logs / "json/planted"), "planted") << c.name;
    EXPECT_EQ(text_of(logs / "json/log.json"), "log") << c.name;
    EXPECT_FALSE(fs::exists(outside / "moved")) << c.name;
    EXPECT_TRUE(fs::exists(journal)) << c.name;
  }
}

TEST(ReplacementJournal, ItsOwnJournalNamesFilesRelativeToItsFolderAndCompletes) {
  TempDir dir;
  fs::create_directories(dir / "json");
  fs::create_directories(dir / "ocel");
  fs::create_directories(dir / "x.csv/inside");  // a folder with content: rename(2) refuses
  const auto text = [](std::string content) { return [content](std::ostream& out) { out << content; }; };
  EXPECT_ANY_THROW(replace_files_together({{dir / "json/x.json", text("new json")},
                                           {dir / "ocel/x.jsonocel", text("new ocel")},
                                           {dir / "x.csv", text("new csv")}},
                                          dir / ".x.replacing", kSubfolders));
  const Json journal = Json::parse(text_of(dir / ".x.replacing"));
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[1][1], "ocel/x.jsonocel");
  EXPECT_THAT(journal[1][0].get<std::string>(), ::testing::StartsWith("ocel/."));
  EXPECT_EQ(journal[2][1], "x.csv");

  fs::remove_all(dir / "x.csv");
  EXPECT_TRUE(repair_after_crash(dir.path(), ".replacing", kSubfolders).empty());
  EXPECT_EQ(text_of(dir / "ocel/x.jsonocel"), "new ocel");
  EXPECT_EQ(text_of(dir / "x.csv"), "new csv");
  EXPECT_FALSE(fs::exists(dir / ".x.replacing"));
}

// Earlier versions wrote absolute paths: those inside the journal's folder still complete.
TEST(ReplacementJournal, AnEarlierVersionsJournalOfItsOwnFolderCompletes) {
  TempDir dir;
  const fs::path logs = fs::absolute(dir / "Event_Logs");
  fs::create_directories(logs / "json");
  fs::create_directories(logs / "csv");
  std::ofstream(logs / "json/.x.json.tmp-1-1") << "new json";
  std::ofstream(logs / "csv/x.csv") << "new csv, renamed before the cut";
  std::ofstream(logs / "json/x.json") << "old json";
  std::ofstream(logs / ".x.replacing")
      << Json::array({Json::array({(logs / "json/.x.json.tmp-1-1").string(), (logs / "json/x.json").string()}),
                      Json::array({(logs / "csv/.x.csv.tmp-1-2").string(), (logs / "json/../csv/x.csv").string()})})
             .dump();
  EXPECT_TRUE(repair_after_crash(logs, ".replacing", kSubfolders).empty());
  EXPECT_EQ(text_of(logs / "json/x.json"), "new json");
  EXPECT_EQ(text_of(logs / "csv/x.csv"), "new csv, renamed before the cut");
  EXPECT_FALSE(fs::exists(logs / ".x.replacing"));
}

TEST(ReplacementJournal, AFileOutsideTheKnownPlacesCannotBeReplacedUnderAJournal) {
  TempDir dir;
  fs::create_directories(dir / "other");
  const auto text = [](std::ostream& out) { out << "new"; };
  EXPECT_ANY_THROW(replace_files_together({{dir / "other/x.json", text}}, dir / ".x.replacing", kSubfolders));
  EXPECT_FALSE(fs::exists(dir / "other/x.json"));
  EXPECT_FALSE(fs::exists(dir / ".x.replacing"));
}

}  // namespace
}  // namespace quarvex
