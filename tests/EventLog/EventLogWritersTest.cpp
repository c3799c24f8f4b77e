#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Quarvex/EventLog/EventLogName.hpp"
#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/EventLog/jsonCreator.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "support/ErrorText.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::error_of;
using test_support::read_file;
using test_support::RecordingProgress;
using test_support::TempDir;
using ::testing::HasSubstr;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NestedObjectJsonConverter, WritesTheEventLogTextForm) {
  Json value = Json::object();
  value["name"] = "J\u00fcrgen \U0001F600";
  value["escapes"] = "\"\\\b\f\n\r\t\x01/";
  value["whole_float"] = 1.0;
  value["fraction"] = 0.1;
  value["integer"] = 3;
  value["empty_object"] = Json::object();
  value["empty_list"] = Json::array();
  value["nested"] = Json::array({true, nullptr, Json::object({{"b", 2}, {"a", 1}})});
  EXPECT_EQ(NestedObjectJsonConverter::to_json(value), R"({
    "name": "J\u00fcrgen \ud83d\ude00",
    "escapes": "\"\\\b\f\n\r\t\u0001/",
    "whole_float": 1.0,
    "fraction": 0.1,
    "integer": 3,
    "empty_object": {},
    "empty_list": [],
    "nested": [
        true,
        null,
        {
            "b": 2,
            "a": 1
        }
    ]
})");
}

TEST(NestedObjectJsonConverter, ToFileWritesTheSameTextAndReturnsThePath) {
  TempDir dir;
  const BranchModel branch("f%23x", "2020-03-05T10:00:00.000Z", true, false, 2);
  EXPECT_EQ(NestedObjectJsonConverter::to_file(branch, dir / "b.json"), dir / "b.json");
  EXPECT_EQ(read_file(dir / "b.json"), NestedObjectJsonConverter::to_json(branch));
  EXPECT_EQ(read_file(dir / "b.json").back(), '}');
}

// The event log is written piece by piece; its bytes must stay those of the whole text.
TEST(NestedObjectJsonConverter, AStreamedProjectGraphIsTheWholeText) {
  TempDir dir;
  auto full = [](std::int64_t id) {
    GlIssue issue(id);
    issue.set_general_info(GlGeneralIssueInfo(id, 42, "T \"q\" \U0001F600", "d\n", "closed", "2020-03-05 10:00:00.000",
                                              "2020-03-05 10:00:00.000", "2020-03-06 10:00:00.000", "J\u00fcrgen", 2,
                                              true));
    issue.set_issue_notes({GlNote("a", 1, "2020-03-05 10:00:00.000", "Ann", "commented on", "ann", false),
                           GlNote("b", 2, "2020-03-05 10:00:00.000", "Bo", "closed", "bo", true)});
    issue.set_issue_label_events({GlLabelEvent("bug", 5, "Ann", "2020-03-05 10:00:00.000", "add")});
    return issue;
  };
  const std::vector<GlProjectInfos> graphs = {
      GlProjectInfos("05/03/2020 09:07"),
      GlProjectInfos("31/12/2019 23:59", Json{{"all", 2}, {"ratio", 1.0}},
                     std::vector<GlIssue>{full(1), GlIssue(2), full(3)}, 7,
                     Json::array({{{"id", "c1"}, {"empty", Json::object()}}}), 3, 1, 4, std::vector<GlMilestoneInfo>{},
                     std::nullopt, Json::array(),
                     {BranchModel("f%23x", "2020-03-05T10:00:00.000Z", true, false, 2), BranchModel()}),
  };
  for (const auto& graph : graphs) {
    NestedObjectJsonConverter::to_file(graph, dir / "log.json");
    EXPECT_EQ(read_file(dir / "log.json"), NestedObjectJsonConverter::to_json(graph));
  }
}

TEST(EventLogName, JoinsNameAndIdAndKeepsTheFileInsideTheFolder) {
  EXPECT_EQ(event_log_base_name("Team Board", 42), "Event_Logs_Team Board_42");
  EXPECT_EQ(event_log_base_name("Team Board", "42"), "Event_Logs_Team Board_42");
  EXPECT_EQ(event_log_base_name("../x/y\\z", 7), "Event_Logs_.._x_y_z_7");
  EXPECT_EQ(event_log_base_name("J\u00fcrgen's", 1), "Event_Logs_J\u00fcrgen's_1");
}

TEST(EventLogWriters, EmptyWorkingDirectoryGetsBothFoldersAndAgainChangesNothing) {
  TempDir dir(TempDir::Enter::yes);
  {
    CsvCreator csv;
    JsonCreator json;
    EXPECT_EQ(csv.d_path(), fs::current_path());
    EXPECT_EQ(csv.dir_name(), "AnalysisResults/Event_Logs/csv");
    EXPECT_EQ(csv.path_dir(), fs::current_path() / "AnalysisResults/Event_Logs/csv");
    EXPECT_EQ(json.dir_name(), "AnalysisResults/Event_Logs/json");
    EXPECT_EQ(json.path_dir(), fs::current_path() / "AnalysisResults/Event_Logs/json");
  }
  fs::path marker = dir / "AnalysisResults/Event_Logs/json/kept.json";
  write_file_atomically(marker, "{}");
  CsvCreator csv_again;
  JsonCreator json_again;
  EXPECT_EQ(names_in(dir / "AnalysisResults/Event_Logs"), (std::vector<std::string>{"csv", "json"}));
  EXPECT_EQ(names_in(dir / "AnalysisResults/Event_Logs/json"), (std::vector<std::string>{"kept.json"}));
}

TEST(EventLogWriters, JsonWriterWithoutParentsFails) {
  TempDir dir(TempDir::Enter::yes);
  EXPECT_THROW(JsonCreator(), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(dir / "AnalysisResults"));
  fs::create_directories(dir / "AnalysisResults/Event_Logs");
  EXPECT_NO_THROW(JsonCreator());
}

TEST(EventLogWriters, FolderThatIsAFileFailsBothWriters) {
  TempDir dir(TempDir::Enter::yes);
  fs::create_directories(dir / "AnalysisResults/Event_Logs");
  write_file_atomically(dir / "AnalysisResults/Event_Logs/csv", "");
  write_file_atomically(dir / "AnalysisResults/Event_Logs/json", "");
  EXPECT_ANY_THROW(CsvCreator());
  EXPECT_ANY_THROW(JsonCreator());
}

class JsonEventLog : public ::testing::Test {
 protected:
  TempDir dir{TempDir::Enter::yes};
  CsvCreator csv;
  JsonCreator json;
  RecordingProgress progress;
};

TEST_F(JsonEventLog, SavesReplacesAndLoadsTheProjectGraph) {
  GlIssue issue(1);
  issue.set_general_info(GlGeneralIssueInfo(1, 42, "T", std::nullopt, "opened", "2020-03-05 10:00:00.000",
                                            "2020-03-05 10:00:00.000", std::nullopt, "J\u00fcrgen", 0, false));
  const std::string name = event_log_base_name("Team Board", 42);
  json.save_event_log_json(name, GlProjectInfos("05/03/2020 09:07", Json{{"all", 9}}));
  json.save_event_log_json(name, GlProjectInfos("05/03/2020 09:07", Json{{"all", 1}}, std::vector<GlIssue>{issue}));

  const fs::path path = json.path_dir() / "Event_Logs_Team Board_42.json";
  EXPECT_EQ(progress.lines,
            (std::vector<std::string>{"saving json file at " + path.string(), "saving json file at " + path.string()}));
  EXPECT_EQ(names_in(json.path_dir()), (std::vector<std::string>{"Event_Logs_Team Board_42.json"}));
  const std::string text = read_file(path);
  EXPECT_NE(text.find(R"("_author": "J\u00fcrgen")"), std::string::npos);
  EXPECT_EQ(text.substr(0, 24), "{\n    \"_analysis_date\": ");

  const Json loaded = json.load_json(name);
  EXPECT_EQ(loaded["_issue_statistics"]["all"], 1);
  EXPECT_EQ(loaded["_issues"][0]["_general_info"]["_author"], "J\u00fcrgen");
  EXPECT_EQ(loaded.begin().key(), "_analysis_date");
  EXPECT_EQ(json.make_json(loaded), text);
}

TEST_F(JsonEventLog, FilesStayInTheFolderOfConstruction) {
  TempDir elsewhere(TempDir::Enter::yes);
  json.save_event_log_json("Event_Logs_p_1", GlProjectInfos("05/03/2020 09:07"));
  EXPECT_TRUE(fs::exists(dir / "AnalysisResults/Event_Logs/json/Event_Logs_p_1.json"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(JsonEventLog, LoadingAMissingOrBrokenLogFails) {
  EXPECT_ANY_THROW(json.load_json("Event_Logs_missing_1"));
  write_file_atomically(json.path_dir() / "Event_Logs_broken_1.json", "{\"_issues\": [");
  EXPECT_THROW(json.load_json("Event_Logs_broken_1"), JsonInputError);
  write_file_atomically(json.path_dir() / "Event_Logs_deep_1.json",
                        std::string(100000, '[') + std::string(100000, ']'));
  try {
    json.load_json("Event_Logs_deep_1");
    ADD_FAILURE() << "a log nested 100000 levels deep was read";
  } catch (const JsonInputError& e) {
    EXPECT_TRUE(e.too_deep());
    EXPECT_NE(std::string(e.what()).find("Event_Logs_deep_1.json nests deeper than 256 levels"), std::string::npos)
        << e.what();
  }
}

TEST_F(JsonEventLog, MakeJsonTakesAnyRecordOrList) {
  const std::vector<GlLabelEvent> events = {GlLabelEvent("bug", 5, "Ann", "2020-03-05 10:00:00.000", "add")};
  EXPECT_EQ(Json::parse(json.make_json(events))[0]["_label_id"], 5);
  EXPECT_EQ(json.make_json(Json::array()), "[]");
}

class CsvEventLog : public ::testing::Test {
 protected:
  TempDir dir{TempDir::Enter::yes};
  CsvCreator csv;
  RecordingProgress progress;
  std::string written(const std::string& name) { return read_file(csv.path_dir() / (name + ".csv")); }
};

TEST_F(CsvEventLog, ProjectWithoutIssuesHasOnlyTheHeader) {
  csv.create_event_log_csv("Event_Logs_p_1", {});
  EXPECT_EQ(written("Event_Logs_p_1"), "ID,Activity,Time,Actor\r\n");
  EXPECT_EQ(progress.lines,
            (std::vector<std::string>{"saving csv file at " + (csv.path_dir() / "Event_Logs_p_1.csv").string()}));
}

TEST_F(CsvEventLog, QuotesOnlyWhereNeeded) {
  struct Case {
    std::string activity;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"created", "created"},
      {"J\u00fcrgen's label", "J\u00fcrgen's label"},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" padded ", " padded "},
      {"", ""},
  };
  for (const auto& c : cases) {
    csv.create_event_log_csv("one", {{{7, c.activity, "2020-03-05 10:00:00.000", "J\u00fcrgen"}}});
    EXPECT_EQ(written("one"), "ID,Activity,Time,Actor\r\n7," + c.field + ",2020-03-05 10:00:00.000,J\u00fcrgen\r\n")
        << c.activity;
  }
}

TEST_F(CsvEventLog, GroupsAreFlattenedInOrderWithoutSorting) {
  csv.create_event_log_csv("Event_Logs_p_1", {{{2, "created", "2020-03-06 10:00:00.000", "Bob"},
                                               {2, "commented on", "2020-03-05 10:00:00.000", "Ann"}},
                                              {},
                                              {{1, "created", "2020-03-01 10:00:00.000", "Ann"}}});
  EXPECT_EQ(written("Event_Logs_p_1"),
            "ID,Activity,Time,Actor\r\n"
            "2,created,2020-03-06 10:00:00.000,Bob\r\n"
            "2,commented on,2020-03-05 10:00:00.000,Ann\r\n"
            "1,created,2020-03-01 10:00:00.000,Ann\r\n");
  csv.create_event_log_csv("Event_Logs_p_1", {});
  EXPECT_EQ(names_in(csv.path_dir()), (std::vector<std::string>{"Event_Logs_p_1.csv"}));
  EXPECT_EQ(written("Event_Logs_p_1"), "ID,Activity,Time,Actor\r\n");
}

TEST(CsvLines, ReadBackAreTheRowsThatWereWritten) {
  const std::vector<ActivityRow> rows = {
      {7, "a, b", "2020-03-05 10:00:00.000", "say \"hi\""},
      {7, "two\nlines\r\nand \"\"", "", ","},
      {-3, "", "x", "\""},
      {9007199254740993, "J\u00fcrgen's label", "2020-03-05 10:00:00.000", "end\r"},
  };
  EXPECT_EQ(CsvCreator::rows_of_lines(CsvCreator::csv_lines(rows)), rows);
  EXPECT_TRUE(CsvCreator::rows_of_lines("").empty());
}

TEST(CsvLines, TextTheWriterCannotHaveWrittenIsAnError) {
  for (const std::string text :
       {"1,created,t,Ann", "1,created,t\r\n", "1,created,t,Ann,x\r\n", "1,\"open,t,Ann\r\n", "1,\"a\"b,t,Ann\r\n",
        "one,created,t,Ann\r\n", ",created,t,Ann\r\n", "1,created,t,Ann\n"}) {
    EXPECT_THAT(error_of([&] { CsvCreator::rows_of_lines(text); }), HasSubstr("CSV lines")) << text;
  }
}

TEST(AtomicFile, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  fs::create_directory(dir / "target.json");
  write_file_atomically(dir / "target.json/inner", "old");
  EXPECT_ANY_THROW(write_file_atomically(dir / "target.json", "new"));
  EXPECT_TRUE(fs::is_directory(dir / "target.json"));
  EXPECT_EQ(read_file(dir / "target.json/inner"), "old");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"target.json"}));
}

// The error of `write` while files may grow to 4 kB only: the write itself fails, also for root.
template <class F>
std::string with_small_file_size_limit(F&& write) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message = error_of(std::forward<F>(write));
  setrlimit(RLIMIT_FSIZE, &saved);
  return message;
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileWhole) {
  TempDir dir;
  write_file_atomically(dir / "log.json", "old content");
  const std::string message =
      with_small_file_size_limit([&] { write_file_atomically(dir / "log.json", std::string(1 << 20, 'x')); });
  // The system's reason, as a full disk would give "No space left on device".
  EXPECT_EQ(message, "Cannot write file " + (dir / "log.json").string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(read_file(dir / "log.json"), "old content");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"log.json"}));
}

TEST(AtomicFile, MissingFolderIsAnErrorNamingThePath) {
  TempDir dir;
  try {
    write_file_atomically(dir / "gone/log.csv", "x");
    FAIL() << "expected an error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "gone/log.csv").string()), std::string::npos) << e.what();
  }
}

// A child that starts replacing `target` and is killed with SIGKILL halfway through.
void kill_while_writing(const fs::path& target) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write_file_atomically(target, [&](std::ostream& out) {
      out << std::string(1 << 20, 'x') << std::flush;
      (void)!write(ready[1], "w", 1);
      pause();
    });
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

TEST(AtomicFile, AKillWhileWritingLeavesTheOldFileAndNothingElse) {
  TempDir dir;
  write_file_atomically(dir / "log.json", "old content");
  kill_while_writing(dir / "log.json");
  EXPECT_EQ(read_file(dir / "log.json"), "old content");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"log.json"}));
}

TEST(AtomicFile, StartUpRemovesOnlyTheTemporariesOfEndedWriters) {
  TempDir dir;
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string mine = std::to_string(getpid());
  fs::create_directory(dir / "csv");
  for (const std::string& name :
       std::vector<std::string>{"log.json", ".log.json.tmp-7781239912", "notes.tmp-1", ".hidden",
                                ".log.json.tmp-" + std::to_string(ended) + "-0", ".log.json.tmp-" + mine + "-3",
                                "csv/log.csv", "csv/.log.csv.tmp-55"}) {
    std::ofstream(dir / name) << "x";
  }
  EXPECT_TRUE(repair_after_crash(dir.path(), ".replacing").empty());
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{".hidden", ".log.json.tmp-" + mine + "-3", "csv", "log.json", "notes.tmp-1"}));
  EXPECT_EQ(names_in(dir / "csv"), (std::vector<std::string>{"log.csv"}));
}

std::function<void(std::ostream&)> text(std::string content) {
  return [content](std::ostream& out) { out << content; };
}

TEST(FilesReplacedTogether, AFailedWriteOfAnyFileLeavesEveryOldFile) {
  TempDir dir;
  write_file_atomically(dir / "a.json", "old a");
  write_file_atomically(dir / "b.csv", "old b");
  const std::string message = with_small_file_size_limit([&] {
    replace_files_together({{dir / "a.json", text("new a")}, {dir / "b.csv", text(std::string(1 << 20, 'b'))}},
                           dir / ".pair.replacing");
  });
  EXPECT_THAT(message, HasSubstr("Cannot write file " + (dir / "b.csv").string() + ": "));
  EXPECT_EQ(read_file(dir / "a.json"), "old a");
  EXPECT_EQ(read_file(dir / "b.csv"), "old b");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.json", "b.csv"}));
}

TEST(FilesReplacedTogether, ARenameFailureIsReportedAndTheNextStartCompletesTheSet) {
  TempDir dir;
  for (const char* name : {"a.json", "b.csv", "c.xes"}) write_file_atomically(dir / name, "old");
  fs::create_directories(dir / "c.xes.blocked/inside");
  fs::remove(dir / "c.xes");
  fs::rename(dir / "c.xes.blocked", dir / "c.xes");  // a folder with content: rename(2) refuses
  const std::string message = error_of([&] {
    replace_files_together(
        {{dir / "a.json", text("new a")}, {dir / "b.csv", text("new b")}, {dir / "c.xes", text("new c")}},
        dir / ".set.replacing");
  });
  EXPECT_THAT(message, HasSubstr("Cannot replace file " + (dir / "c.xes").string() + ": "));
  EXPECT_THAT(message, HasSubstr("replaced already: " + (dir / "a.json").string() + ", " + (dir / "b.csv").string()));
  EXPECT_EQ(read_file(dir / "a.json"), "new a");

  fs::remove_all(dir / "c.xes");
  EXPECT_TRUE(repair_after_crash(dir.path(), ".replacing").empty());
  EXPECT_EQ(read_file(dir / "c.xes"), "new c");
  EXPECT_EQ(read_file(dir / "b.csv"), "new b");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.json", "b.csv", "c.xes"}));
}

}  // namespace
}  // namespace quarvex
