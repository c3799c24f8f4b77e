#include <gtest/gtest.h>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Analysers/CommitAnalyser.hpp"
#include "Quarvex/Analysers/gitLog.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/changesCounter.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using namespace quarvex::test_support;

const std::string kReplacement = "\xef\xbf\xbd";

TEST(GitLineDecoding, EscapesLatin1AndUtf8) {
  struct Case {
    std::string raw;
    std::string text;
  };
  const std::vector<Case> cases = {
      {" \t plain text \r\v\f", "plain text"},
      {"a\\tb", "a\tb"},
      {"a\\qb", "a\\qb"},  // not an escape: both characters stay
      {"\\\\ \\' \\\"", "\\ ' \""},
      {"\\a\\b\\f\\n\\r\\v", "\a\b\f\n\r\v"},
      {"\\101\\1010\\7", "AA0\a"},
      {"\\xc3\\xa9", "\xc3\xa9"},          // escaped UTF-8 bytes come back as the letter
      {"\\u00e9", kReplacement},           // one Latin-1 byte that is no UTF-8
      {"\\u20ac!", "?!"},                  // above U+00FF
      {"J\xc3\xbcrgen", "J\xc3\xbcrgen"},  // UTF-8 without backslash is unchanged
      {"\\x4g", "g"},                      // too few hex digits
      {"\\U00110000x", "x"},               // above U+10FFFF
      {"\\N{LATIN SMALL LETTER A}b", "ab"},
      {"\\N{latin small letter b}", "b"},
      {"\\Nx", "x"},
      {"\\N{NO SUCH NAME}z", "z"},
      {"a\\N{LATIN", "a"},
      {"end\\", "end"},
      {"a\xff", "a" + kReplacement},
      {"\xe2\x82"
       "A",
       kReplacement + "A"},  // one replacement for the broken sequence
  };
  for (const auto& c : cases) EXPECT_EQ(git_log::decode_line(c.raw), c.text) << c.raw;
}

TEST(GitLogOutput, LinesAndAuthorPatterns) {
  EXPECT_TRUE(git_log::lines("").empty());
  EXPECT_EQ(git_log::lines("a\n\nb\n"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(git_log::author_pattern("Bob [bot] a.b*c^$\\ (x)+?|{1}"), "Bob \\[bot] a\\.b\\*c\\^\\$\\\\ (x)+?|{1}");
}

TEST(CommitListParser, CommaRulesAndExactAuthor) {
  const std::string output =
      "2020-03-05 00:30:00 +0100,Doe, Jane,comma\n"
      "2020-03-06 10:00:00 +0000,Bob,first\n"
      "2020-03-07 10:00:00 +0000,bob,second,with,commas";
  EXPECT_EQ(CommitAnalyser::parse_commit_list(output, std::nullopt),
            (std::vector<CommitRecord>{{"2020-03-05 00:30:00 +0100", "Doe"},
                                       {"2020-03-06 10:00:00 +0000", "Bob"},
                                       {"2020-03-07 10:00:00 +0000", "bob"}}));
  EXPECT_EQ(CommitAnalyser::parse_commit_list(output, "bob"),
            (std::vector<CommitRecord>{{"2020-03-07 10:00:00 +0000", "bob"}}));
  EXPECT_TRUE(CommitAnalyser::parse_commit_list(output, "Doe, Jane").empty());
  EXPECT_TRUE(CommitAnalyser::parse_commit_list("", std::nullopt).empty());
}

TEST(AuthorParser, FirstSeenOrderAndCounts) {
  EXPECT_EQ(CommitAnalyser::parse_authors("bob\nAlice\nbob\n\nalice\\tx"),
            (std::vector<AuthorEntry>{{"bob", 2}, {"Alice", 1}, {"", 1}, {"alice\tx", 1}}));
  EXPECT_TRUE(CommitAnalyser::parse_authors("").empty());
}

TEST(ChangeListParser, SummaryLinesCompleteTheLatestMarker) {
  const std::string output =
      "timestamp,2020-03-05 00:30:00 +0100\n\n"
      " 1 file changed, 5 deletions(-)\n"
      "timestamp,2020-03-06 10:00:00 +0000\n"  // changed no file
      "timestamp,2020-03-07 23:30:00 -0200\n\n"
      " 2 files changed, 7 insertions(+)\n"
      "timestamp,2020-03-08 10:00:00 +0000\n\n"
      " 1 file changed, 0 insertions(+), 0 deletions(-)\n"
      "timestamp,2020-03-09 10:00:00 +0000\n\n"
      " 12 files changed, 1 insertion(+), 1 deletion(-)";
  EXPECT_EQ(ChangeAnalyser::parse_change_list(output, std::nullopt),
            (std::vector<ChangeRecord>{
                {"2020-03-04", 1, 0, 5}, {"2020-03-08", 2, 7, 0}, {"2020-03-08", 1, 0, 0}, {"2020-03-09", 12, 1, 1}}));
}

TEST(ChangeListParser, OneAuthorFormKeepsOnlyTheExactName) {
  const std::string output =
      "timestamp,2020-03-05 10:00:00 +0000,Bob\n\n 1 file changed, 1 insertion(+)\n"
      "timestamp,2020-03-06 10:00:00 +0000,Bobby\n\n 1 file changed, 2 insertions(+)\n"
      "timestamp,2020-03-07 10:00:00 +0000,Doe, Jane\n\n 1 file changed, 3 insertions(+)";
  EXPECT_EQ(ChangeAnalyser::parse_change_list(output, "Bob"), (std::vector<ChangeRecord>{{"2020-03-05", 1, 1, 0}}));
  EXPECT_TRUE(ChangeAnalyser::parse_change_list(output, "Doe, Jane").empty());
  EXPECT_THROW(ChangeAnalyser::parse_change_list("timestamp,2020-03-05T10:00:00Z", std::nullopt), TimeFormatError);
}

// Found by fuzzing: a digit run beyond 64 bits ended the program instead of counting as no count.
TEST(ChangeListParser, DigitRunsTooLongForACountAreNoCount) {
  const std::string output =
      "timestamp,2020-03-05 10:00:00 +0000\n\n"
      " 99999999999999999999 files changed, 3 insertions(+), 99999999999999999999 deletions(-)";
  EXPECT_EQ(ChangeAnalyser::parse_change_list(output, std::nullopt),
            (std::vector<ChangeRecord>{{"2020-03-05", 0, 3, 0}}));
}

TEST(ChangesCounter, SumsUntilReset) {
  ChangesCounter counter;
  EXPECT_EQ(counter.get_count(), 0);
  counter.inc(3);
  counter.inc(4);
  EXPECT_EQ(counter.get_count(), 7);
  counter.reset();
  EXPECT_EQ(counter.get_count(), 0);
}

class SampleRepository : public ::testing::Test {
 protected:
  void SetUp() override { build_sample_history(repo); }
  test_support::TempDir scratch;
  GitRepo repo{scratch / "project"};
  CommitAnalyser commits;
  ChangeAnalyser changes;
};

TEST_F(SampleRepository, CommitListLeavesOutMergesAndKeepsNamesWithCommas) {
  const std::string juergen = kJuergen.name;
  EXPECT_EQ(commits.get_commit_data(Json::array(), repo.folder()),
            (std::vector<CommitRecord>{{"2020-03-01 10:00:00 +0000", "Alice"},
                                       {"2020-03-05 00:30:00 +0100", juergen},
                                       {"2020-03-06 12:00:00 +0000", "bob"},
                                       {"2020-03-07 09:00:00 +0000", "Bob [bot]"},
                                       {"2020-03-08 09:00:00 +0000", "Doe, Jane"},
                                       {"2020-03-09 08:00:00 +0000", "Alice"},
                                       {"2020-03-09 09:00:00 +0000", "bob"},
                                       {"2020-03-11 23:30:00 -0200", "Ally"}}));
}

TEST_F(SampleRepository, ChangeListHasUtcDatesAndNoEmptyCommit) {
  EXPECT_EQ(changes.get_changes_info_data(Json::array(), repo.folder()),
            (std::vector<ChangeRecord>{{"2020-03-01", 2, 4, 0},
                                       {"2020-03-04", 1, 1, 1},
                                       {"2020-03-07", 1, 0, 0},
                                       {"2020-03-08", 1, 2, 0},
                                       {"2020-03-09", 1, 1, 0},
                                       {"2020-03-09", 1, 1, 0},
                                       {"2020-03-12", 1, 0, 2}}));
}

TEST_F(SampleRepository, AuthorsUseTheMailmapAndCountMerges) {
  EXPECT_EQ(
      commits.get_repo_users(repo.folder(), Json::array()),
      (std::vector<AuthorEntry>{{"Alice", 4}, {"bob", 2}, {"Doe, Jane", 1}, {"Bob [bot]", 1}, {kJuergen.name, 1}}));
}

TEST_F(SampleRepository, OneAuthorListsMatchTheNameExactly) {
  struct Case {
    std::string author;
    std::size_t commits;
    std::size_t changes;
  };
  const std::vector<Case> cases = {
      {"bob", 2, 1},        // not Bob [bot], whose name git's filter also lets through
      {"Bob [bot]", 1, 1},  // regular-expression characters in the name
      {"Alice", 2, 2},      // %an is not mailmapped: Ally's commit is not Alice's
      {"Ally", 0, 0},       // and git's filter matches the mailmapped name only
      {"Doe, Jane", 1, 1},  // a comma in the name
      {kJuergen.name, 1, 1}, {"BOB", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.author);
    auto own = commits.get_commit_data_user(Json::array(), repo.folder(), c.author);
    EXPECT_EQ(own.size(), c.commits);
    for (const auto& record : own) EXPECT_EQ(record.author, c.author);
    EXPECT_EQ(changes.get_changes_info_data_user(Json::array(), repo.folder(), c.author).size(), c.changes);
  }
}

TEST_F(SampleRepository, ATimeBoxLimitsEveryRun) {
  const Json box = {{"fromVal", "2020-03-06T00:00:00.000Z"}, {"toVal", "2020-03-09T08:30:00.000Z"}};
  auto list = commits.get_commit_data(box, repo.folder());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.front().author, "bob");
  EXPECT_EQ(list.back().author, "Alice");
  EXPECT_EQ(changes.get_changes_info_data(box, repo.folder()).size(), 3u);
  EXPECT_EQ(commits.get_repo_users(repo.folder(), box),
            (std::vector<AuthorEntry>{{"Alice", 1}, {"Doe, Jane", 1}, {"Bob [bot]", 1}, {"bob", 1}}));
  EXPECT_EQ(changes.get_changes_info_data_user(box, repo.folder(), "Alice").size(), 1u);
  const Json empty_box = {{"fromVal", "2021-01-01T00:00:00.000Z"}, {"toVal", "2021-02-01T00:00:00.000Z"}};
  EXPECT_TRUE(commits.get_commit_data(empty_box, repo.folder()).empty());
  EXPECT_TRUE(commits.get_repo_users(repo.folder(), empty_box).empty());
}

TEST_F(SampleRepository, FoldersThatAreNoRepositoryOrMissing) {
  EXPECT_TRUE(commits.get_commit_data(Json::array(), "").empty());
  EXPECT_TRUE(changes.get_changes_info_data_user(Json::array(), "", "bob").empty());
  std::filesystem::create_directory(scratch / "plain");
  EXPECT_TRUE(commits.get_repo_users((scratch / "plain").string(), Json::array()).empty());
  EXPECT_TRUE(changes.get_changes_info_data(Json::array(), (scratch / "plain").string()).empty());
  EXPECT_THROW(commits.get_commit_data(Json::array(), (scratch / "gone").string()), QuarvexError);
}

}  // namespace
}  // namespace quarvex
