#include <gtest/gtest.h>

#include <cstdlib>

#include "Quarvex/Miners/GitQuarvex.hpp"
#include "Quarvex/Miners/WikiMiner.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using test_support::read_text;
using test_support::recorded_arguments;
using test_support::write_fake_gitinspector;
using test_support::write_file;

const Json kTimeBox = {{"fromVal", "2020-03-01T00:00:00.000Z"}, {"toVal", "2020-03-31T23:59:59.999+01:00"}};

class MinerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch.path() / "AnalysisResults");
    use_report(R"({"gitinspector": {"version": 1}})");
  }
  void use_report(const std::string& report) {
    auto script = write_fake_gitinspector(tool.path(), report);
    setenv("QUARVEX_GITINSPECTOR", script.c_str(), 1);
  }
  std::string error_of(const std::function<void()>& run) {
    try {
      run();
    } catch (const QuarvexError& e) {
      return e.what();
    }
    ADD_FAILURE() << "expected an error";
    return "";
  }

  test_support::TempDir scratch{test_support::TempDir::Enter::yes};
  test_support::TempDir tool;
};

TEST_F(MinerTest, ArgumentVectorsAndReportFilesFollowTheRunKind) {
  struct Case {
    bool wiki;
    Json times;
    std::string folder;
    std::vector<std::string> arguments;
    std::string report_file;
  };
  const std::string since = "--since=2020-03-01T00:00:00.000Z";
  const std::string until = "--until=2020-03-31T23:59:59.999+01:00";
  const std::vector<Case> cases = {
      {false,
       Json::array(),
       "C:/work/alpha",
       {"--format=json", "-m", "-r", "-l", "-T", "-w", "C:/work/alpha"},
       "AnalysisResults/Git_Infos/alpha.json"},
      {false,
       kTimeBox,
       "/srv/beta",
       {"--format=json", "-m", since, until, "-l", "-r", "-T", "-w", "/srv/beta"},
       "AnalysisResults/Git_Infos/beta.json"},
      {true,
       Json::array(),
       "C:/work/alpha",
       {"--format=json", "-m", "--file-types=md", "-r", "-l", "-T", "-w", "C:/work/alpha"},
       "AnalysisResults/Wiki_Infos/alpha.json"},
      {true,
       kTimeBox,
       "wiki with blank",
       {"--format=json", "-m", "--file-types=md", since, until, "-l", "-r", "-T", "-w", "wiki with blank"},
       "AnalysisResults/Wiki_Infos/wiki with blank.json"},
      {false,
       Json::array(),
       "/srv/gamma/",
       {"--format=json", "-m", "-r", "-l", "-T", "-w", "/srv/gamma/"},
       "AnalysisResults/Git_Infos/.json"},
  };
  GitQuarvex git;
  WikiMiner wiki;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto report = c.wiki ? wiki.mine_wiki(c.times, c.folder) : git.mine_repo(c.times, c.folder);
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)["gitinspector"]["version"], 1);
    EXPECT_EQ(recorded_arguments(tool.path()), c.arguments);
    EXPECT_TRUE(std::filesystem::exists(c.report_file));
    std::filesystem::remove(c.report_file);
  }
}

TEST_F(MinerTest, AnEmptyFolderPathRunsNothing) {
  GitQuarvex git;
  WikiMiner wiki;
  EXPECT_FALSE(git.mine_repo(Json::array(), ""));
  EXPECT_FALSE(wiki.mine_wiki(kTimeBox, ""));
  EXPECT_FALSE(std::filesystem::exists(tool.path() / "argv.txt"));
}

TEST_F(MinerTest, FoldersAreCreatedOnceAndEarlierReportsKept) {
  write_file("AnalysisResults/Git_Infos/old.json", "{}");
  GitQuarvex git;
  WikiMiner wiki;
  EXPECT_TRUE(std::filesystem::is_directory("AnalysisResults/Wiki_Infos"));
  EXPECT_EQ(read_text("AnalysisResults/Git_Infos/old.json"), "{}");
  // Only the last level is ours to create.
  std::filesystem::remove_all("AnalysisResults");
  EXPECT_THROW(GitQuarvex{}, std::filesystem::filesystem_error);
}

TEST_F(MinerTest, EachRunRewritesTheReportOfItsName) {
  GitQuarvex git;
  auto first = git.mine_repo(kTimeBox, "/a/alpha");
  use_report(R"({"gitinspector": {"version": 2}})");
  auto second = git.mine_repo(Json{{"fromVal", "x"}, {"toVal", "y"}}, "/b/alpha");
  EXPECT_EQ((*first)["gitinspector"]["version"], 1);
  EXPECT_EQ((*second)["gitinspector"]["version"], 2);
  EXPECT_EQ(Json::parse(read_text("AnalysisResults/Git_Infos/alpha.json")), *second);
}

TEST_F(MinerTest, ReportsKeepTheirMemberOrderAndLineEnds) {
  use_report("{\"z\": 1,\r\n \"a\": \"x\",\r \"m\": [1]}");
  auto report = GitQuarvex{}.mine_repo(Json::array(), "/r/alpha");
  EXPECT_EQ(report->dump(), R"({"z":1,"a":"x","m":[1]})");
}

TEST_F(MinerTest, GitReportsAreReadStrictly) {
  GitQuarvex git;
  // The last one: a number beyond double range (found by fuzzing; it escaped as a library error).
  for (const std::string bad :
       {"", "{\"name\": \"a\xff\"}", "{\"name\": \"tab\there\"}", "{\"a\": 1", "{\"a\": 8e8888}"}) {
    SCOPED_TRACE(bad);
    use_report(bad);
    std::string message = error_of([&] { git.mine_repo(Json::array(), "/r/alpha"); });
    EXPECT_NE(message.find(tool.path().string() + "/fake-gitinspector"), std::string::npos) << message;
    EXPECT_NE(message.find("AnalysisResults/Git_Infos/alpha.json"), std::string::npos) << message;
  }
}

TEST_F(MinerTest, AToolThatCannotStartIsAnErrorNamingItAndTheReport) {
  setenv("QUARVEX_GITINSPECTOR", "/no/such/gitinspector-quarvex", 1);
  std::string message = error_of([] { WikiMiner{}.mine_wiki(Json::array(), "/w/alpha.wiki"); });
  EXPECT_NE(message.find("/no/such/gitinspector-quarvex"), std::string::npos) << message;
  EXPECT_NE(message.find("AnalysisResults/Wiki_Infos/alpha.wiki.json"), std::string::npos) << message;
}

TEST_F(MinerTest, WikiReportsAreRepairedAndReadLeniently) {
  use_report(
      "{\"files\": [\"Home \"beta\" page\", \"caf\xc3\xa9\xff\xfe\", \"line\tone\x01\"],\n"
      " \"used\": [ \"md\" ]}");
  auto report = WikiMiner{}.mine_wiki(Json::array(), "/w/alpha");
  ASSERT_TRUE(report);
  EXPECT_EQ((*report)["files"], Json({"Home 'beta' page", "caf\xc3\xa9", "line\tone\x01"}));
  EXPECT_EQ((*report)["used"], Json({"md"}));
}

TEST_F(MinerTest, AWikiReportThatTheRepairLeavesInvalidFails) {
  // A one-word last value before '}' is repaired away; a number beyond double range was a
  // fuzzing find that escaped as a library error without the report's name.
  for (const std::string bad : {"{\"name\": \"alpha\"}", "{\"list\": 88888888888888e888888888}"}) {
    SCOPED_TRACE(bad);
    use_report(bad);
    std::string message = error_of([] { WikiMiner{}.mine_wiki(Json::array(), "/w/alpha"); });
    EXPECT_NE(message.find("AnalysisResults/Wiki_Infos/alpha.json"), std::string::npos) << message;
  }
}

TEST(WikiQuoteRepair, ChangesOnlySingleQuotedWordsInsideValues) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {R"({"name": "a "beta" page"})", R"({"name": "a 'beta' page"})"},
      {R"(["x", "y" ])", R"(["x", "y" ])"},              // values before ',' and the last before " ]"
      {R"({"key": 1})", R"({"key": 1})"},                // keys
      {R"(""double"")", R"(''double'")"},                // all opening quotes, then exactly one closing
      {R"("t "Größe1_x" e")", R"("t 'Größe1_x' e")"},    // letters of any script
      {R"("a "two words" b")", R"("a "two words" b")"},  // no blank inside the word
      {R"("end "word")", R"("end 'word')"},              // text ends after the closing quote
      {"\"v \"w\"\t]", "\"v \"w\"\t]"},
      {R"("p"q"r" x)", R"('p'q'r' x)"},  // occurrences never overlap
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WikiMiner::repair_quotes(c.in), c.out) << c.in;
    EXPECT_EQ(WikiMiner::repair_quotes(c.in).size(), c.in.size());
  }
  EXPECT_EQ(WikiMiner::replaceDoubleQuote(R"(""w")"), "''w'");
}

}  // namespace
}  // namespace quarvex
