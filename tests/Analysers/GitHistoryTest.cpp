#include <gtest/gtest.h>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Analysers/CommitAnalyser.hpp"
#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Analysers/gitLog.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using namespace quarvex::test_support;

// The figures as one `git log` run per list and per author gives them, fields apart by a
// character no name in the history holds.
struct PerRunFigures {
  std::vector<AuthorEntry> authors;
  std::vector<CommitRecord> commits;
  std::vector<ChangeRecord> changes;
  std::vector<GitHistory::AuthorLists> per_author;
};

std::string git_log_run(const std::string& repo, const Json& times, const std::vector<std::string>& rest) {
  return git_log::run(repo, git_log::log_arguments(times, rest));
}

constexpr char kUnit = '\x1f';

PerRunFigures figures_run_by_run(const std::string& repo, const Json& times) {
  PerRunFigures figures;
  figures.authors = CommitAnalyser::parse_authors(git_log_run(repo, times, {"--pretty=format:%aN"}));
  figures.commits = CommitAnalyser::parse_commit_list(
      git_log_run(repo, times, {"--no-merges", "--pretty=format:%ci%x1f%an%x1f%f", "--reverse"}), std::nullopt,
      kUnit);
  figures.changes = ChangeAnalyser::parse_change_list(
      git_log_run(repo, times, {"--no-merges", "--pretty=format:timestamp%x1f%ci", "--shortstat", "--reverse"}),
      std::nullopt, kUnit);
  for (const auto& author : figures.authors) {
    const std::string filter = "--author=" + git_log::author_pattern(author.author);
    figures.per_author.push_back(
        {CommitAnalyser::parse_commit_list(
             git_log_run(repo, times, {"--no-merges", filter, "--pretty=format:%ci%x1f%an%x1f%f", "--reverse"}),
             author.author, kUnit),
         ChangeAnalyser::parse_change_list(
             git_log_run(repo, times,
                         {"--no-merges", filter, "--pretty=format:timestamp%x1f%ci%x1f%an", "--shortstat", "--reverse"}),
             author.author, kUnit)});
  }
  return figures;
}

// Commits whose committer may differ from the author in name and date.
void commit_as(const GitRepo& repo, const Author& author, const std::string& author_date,
               const std::string& committer_date, const std::map<std::string, std::string>& files,
               const std::string& message) {
  for (const auto& [name, content] : files) {
    write_file(repo.path() / name, content);
    repo.git({"add", "--", name});
  }
  repo.git({"commit", "-q", "--allow-empty", "-m", message}, {{"GIT_AUTHOR_NAME", author.name},
                                                              {"GIT_AUTHOR_EMAIL", author.email},
                                                              {"GIT_AUTHOR_DATE", author_date},
                                                              {"GIT_COMMITTER_NAME", "Committer"},
                                                              {"GIT_COMMITTER_EMAIL", "committer@example.com"},
                                                              {"GIT_COMMITTER_DATE", committer_date}});
}

void commit(const GitRepo& repo, const Author& author, const std::string& date,
            const std::map<std::string, std::string>& files, const std::string& message = "change") {
  commit_as(repo, author, date, date, files, message);
}

// Names that git's filter lets through for others, names that are regular expressions,
// one name with two addresses, a .mailmap entry, non-ASCII, merges, an empty address, a
// summary-like name, and a rebased commit whose committer date is older than its parent's.
void build_awkward_history(const GitRepo& repo) {
  const Author ann{"Ann", "ann@example.com"}, anna{"Anna", "anna@example.com"}, ann_lee{"Ann Lee", "lee@example.com"};
  const Author lee_comma{"Lee, Ann", "lee2@example.com"}, lee{"Lee", "plain-lee@example.com"};
  const Author dots{"J.R", "jr@example.com"}, jxr{"JxR", "jxr@example.com"};
  const Author regex{"a.b*c[d]^$\\x", "regex@example.com"}, caret{"^Ann", "caret@example.com"};
  const Author sam_work{"Sam", "sam@work.example"}, sam_home{"Sam", "sam@home.example"};
  const Author old_nick{"Old Nick", "nick@old.example"};         // the .mailmap gives it Nick New's name and address
  const Author other_old_nick{"Old Nick", "other@old.example"};  // not in the .mailmap
  const Author juergen{"J\xc3\xbcrgen", "j@example.com"}, jue{"J\xc3\xbc", "ju@example.com"};
  const Author nomail{"Nomail", ""}, mailed_ann{"Bob", "Ann@example.com"};
  const Author summary{"Bot changed 3 insertions", "bot@example.com"};
  const Author escaped{"Tab\\tName", "tab@example.com"};

  commit(repo, ann, "2020-01-01 10:00:00 +0000",
         {{".mailmap", "Nick New <nick@new.example> Old Nick <nick@old.example>\n"}, {"a.txt", "1\n2\n3\n"}});
  commit(repo, anna, "2020-01-02 10:00:00 +0100", {{"a.txt", "1\n2\n3\n4\n"}});
  commit(repo, ann_lee, "2020-01-03 23:30:00 -0200", {{"b.txt", "b\n"}});
  commit(repo, lee_comma, "2020-01-04 10:00:00 +0000", {{"b.txt", "b\nb\n"}});
  commit(repo, lee, "2020-01-05 10:00:00 +0000", {{"c.txt", "c\n"}});
  commit(repo, dots, "2020-01-06 10:00:00 +0000", {{"c.txt", "c\nd\n"}});
  commit(repo, jxr, "2020-01-07 10:00:00 +0000", {{"d.txt", "d\n"}});
  commit(repo, regex, "2020-01-08 10:00:00 +0000", {{"d.txt", "e\n"}});
  commit(repo, caret, "2020-01-09 10:00:00 +0000", {});
  repo.git({"checkout", "-q", "-b", "side"});
  commit(repo, sam_work, "2020-01-10 10:00:00 +0000", {{"s.txt", "s\n"}});
  commit(repo, old_nick, "2020-01-11 10:00:00 +0000", {{"s.txt", "s\nt\n"}});
  repo.git({"checkout", "-q", "master"});
  commit(repo, sam_home, "2020-01-12 10:00:00 +0000", {{"e.txt", "e\n"}});
  commit(repo, other_old_nick, "2020-01-12 11:00:00 +0000", {{"e.txt", "e\nf\n"}});
  repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"},
           {{"GIT_AUTHOR_NAME", ann.name},
            {"GIT_AUTHOR_EMAIL", ann.email},
            {"GIT_AUTHOR_DATE", "2020-01-13 10:00:00 +0000"},
            {"GIT_COMMITTER_DATE", "2020-01-13 10:00:00 +0000"}});
  commit(repo, juergen, "2020-02-01 10:00:00 +0000", {{"f.txt", "f\n"}});
  commit(repo, jue, "2020-02-02 10:00:00 +0000", {{"bin.dat", std::string("\x00\x01\xff", 3)}});
  commit(repo, nomail, "2020-02-03 10:00:00 +0000", {{"f.txt", "g\n"}});
  // Rebased: authored later, committed before its parent.
  commit_as(repo, mailed_ann, "2020-03-01 10:00:00 +0000", "2020-01-20 10:00:00 +0000", {{"g.txt", "g\n"}}, "rebased");
  commit(repo, summary, "2020-03-02 10:00:00 +0000", {{"g.txt", "h\n"}});
  commit(repo, escaped, "2020-03-03 10:00:00 +0000", {{"h.txt", "h\n"}});
  commit(repo, ann, "2020-03-04 10:00:00 +0000", {{"a.txt", "1\n"}});
}

Json box(const std::string& from, const std::string& to) { return {{"fromVal", from}, {"toVal", to}}; }

class AwkwardHistory : public ::testing::Test {
 protected:
  void SetUp() override { build_awkward_history(repo); }

  void expect_same_figures_as_run_by_run() const {
    const std::vector<Json> periods = {
        Json::array(),
        box("2020-01-01T00:00:00.000Z", "2020-12-31T00:00:00.000Z"),
        box("2020-01-03T00:00:00.000Z", "2020-01-12T12:00:00.000Z"),  // cuts the side branch and its merge
        box("2020-01-25T00:00:00.000Z", "2020-04-01T00:00:00.000Z"),  // the walk stops at the rebased commit
        box("2020-02-02T00:00:00.000Z", "2020-03-02T12:00:00.000Z"),
        box("2021-01-01T00:00:00.000Z", "2021-02-01T00:00:00.000Z"),
    };
    for (const Json& times : periods) {
      SCOPED_TRACE(times.dump());
      const PerRunFigures expected = figures_run_by_run(repo.folder(), times);
      const GitHistory history = GitHistory::read(repo.folder(), times);
      ASSERT_EQ(history.authors(), expected.authors);
      EXPECT_EQ(history.commits(), expected.commits);
      EXPECT_EQ(history.changes(), expected.changes);
      for (std::size_t i = 0; i < expected.authors.size(); ++i) {
        SCOPED_TRACE(expected.authors[i].author);
        const auto lists = history.lists_of(expected.authors[i].author);
        EXPECT_EQ(lists.commits, expected.per_author[i].commits);
        EXPECT_EQ(lists.changes, expected.per_author[i].changes);
      }
    }
  }

  TempDir scratch;
  GitRepo repo{scratch / "project"};
};

TEST_F(AwkwardHistory, OnePassGivesWhatTheRunsPerAuthorGive) { expect_same_figures_as_run_by_run(); }

TEST_F(AwkwardHistory, OnePassFollowsLogMailmapOff) {
  repo.git({"config", "log.mailmap", "false"});
  expect_same_figures_as_run_by_run();
}

// The cases above would pass vacuously if the history did not hold them.
TEST_F(AwkwardHistory, TheHistoryHoldsTheCasesThatMatter) {
  const GitHistory whole = GitHistory::read(repo.folder(), Json::array());
  EXPECT_EQ(whole.lists_of("Ann").commits.size(), 2u);       // not Anna's, Ann Lee's, ^Ann's or Bob's
  EXPECT_EQ(whole.lists_of("Sam").commits.size(), 2u);       // both addresses
  EXPECT_EQ(whole.lists_of("Nick New").commits.size(), 0u);  // the list prints the unmapped name
  EXPECT_EQ(whole.lists_of("Old Nick").commits.size(), 1u);  // the filter sees the mapped one
  EXPECT_TRUE(whole.lists_of("Tab\tName").commits.empty());  // decoded, no longer in the raw name
  EXPECT_EQ(whole.lists_of("Lee").commits.size(), 1u);       // not "Lee, Ann"'s
  EXPECT_EQ(whole.lists_of("Lee, Ann").commits.size(), 1u);
  EXPECT_EQ(whole.lists_of("Bot changed 3 insertions").changes.size(), 1u);  // the name is no summary
  EXPECT_EQ(whole.lists_of("J.R").commits.size(), 1u);
  const GitHistory after_rebase =
      GitHistory::read(repo.folder(), box("2020-01-25T00:00:00.000Z", "2020-04-01T00:00:00.000Z"));
  // Jürgen's February commit is inside the box but behind the rebased one, so git never reaches it.
  EXPECT_EQ(after_rebase.commits().size(), 3u);
  EXPECT_TRUE(after_rebase.lists_of("J\xc3\xbcrgen").commits.empty());
}

// Names that hold what a line-based reading took for a field separator or a summary line.
TEST(GitHistoryNames, EveryCharacterANameCanHoldStaysInTheName) {
  TempDir scratch;
  GitRepo repo{scratch / "project"};
  const std::vector<std::string> names = {"Aaron Hall, MBA", "HE, Tao", "Kim, Hyuk", "Unit\x1fSep", "Tab\tAnd,Comma",
                                          "Bot 1 file changed, 9 insertions(+)"};
  const Author merger{"Merger", "merger@example.com"};
  repo.commit({"Base", "base@example.com"}, "2019-12-31 10:00:00 +0000", {{"base.txt", "base\n"}});
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Author author{names[i], "a" + std::to_string(i) + "@example.com"};
    const std::string date = "2020-01-0" + std::to_string(i + 1) + " 10:00:00 +0000";
    repo.git({"checkout", "-q", "-b", "topic" + std::to_string(i)});
    repo.commit(author, date, {{"f" + std::to_string(i) + ".txt", std::string(i + 1, 'x') + "\n"}});
    repo.git({"checkout", "-q", "master"});
    repo.merge(merger, date, "topic" + std::to_string(i));
  }
  const GitHistory history = GitHistory::read(repo.folder(), Json::array());
  ASSERT_EQ(history.commits().size(), names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(history.commits()[i + 1].author, name);
    const auto lists = history.lists_of(name);
    ASSERT_EQ(lists.commits.size(), 1u);
    ASSERT_EQ(lists.changes.size(), 1u);
    EXPECT_EQ(lists.changes[0], (ChangeRecord{"2020-01-0" + std::to_string(i + 1), 1, 1, 0}));
  }
  EXPECT_EQ(history.lists_of("Merger").commits.size(), 0u);  // merges only
}

TEST(GitHistoryParse, EmptyOutputAndMissingFolders) {
  const GitHistory empty = GitHistory::parse("", true);
  EXPECT_TRUE(empty.authors().empty());
  EXPECT_TRUE(empty.lists_of("").commits.empty());
  EXPECT_TRUE(GitHistory::read("", Json::array()).commits().empty());
  TempDir scratch;
  EXPECT_THROW(GitHistory::read((scratch / "gone").string(), Json::array()), QuarvexError);
}

}  // namespace
}  // namespace quarvex
