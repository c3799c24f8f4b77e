// What a clone may hold: author names no one checked, no commits at all, a cut-off history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Analysers/CommitAnalyser.hpp"
#include "Quarvex/Utils/utf8Text.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using namespace quarvex::test_support;

class GitInputTest : public ::testing::Test {
 protected:
  test_support::TempDir scratch;
  CommitAnalyser commits;
  ChangeAnalyser changes;
};

TEST_F(GitInputTest, AwkwardAuthorNamesComeOutAsWellFormedText) {
  GitRepo repo(scratch / "awkward");
  const std::vector<Author> authors = {{"Caf\xe9 Latin1", "a@x"},
                                       {"Tab\tand\x01"
                                        "bell",
                                        "b@x"},
                                       {"DOMAIN\\user", "c@x"},
                                       {"Quote \"Q\" \\\\ end\\", "d@x"}};
  int day = 1;
  for (const Author& author : authors) {
    repo.commit(author, "2021-01-0" + std::to_string(day) + " 10:00:00 +0000",
                {{"f" + std::to_string(day) + ".txt", "line\n"}});
    ++day;
  }
  auto list = commits.get_commit_data(Json::array(), repo.folder());
  auto users = commits.get_repo_users(repo.folder(), Json::array());
  ASSERT_EQ(list.size(), authors.size());
  ASSERT_EQ(users.size(), authors.size());
  for (const auto& record : list) EXPECT_TRUE(utf8::is_valid(record.author)) << record.author;
  for (const auto& user : users) {
    EXPECT_TRUE(utf8::is_valid(user.author)) << user.author;
    EXPECT_EQ(user.total_commits, 1);
  }
  // Each name as the analysers print it selects its own commits again. Backslashes are read as
  // git's escapes (the decoder's documented rule), so those names are not looked up here.
  for (const auto& user : users) {
    if (user.author.find('\\') != std::string::npos || user.author.find("DOMAIN") == 0) continue;
    EXPECT_EQ(commits.get_commit_data_user(Json::array(), repo.folder(), user.author).size(), 1u) << user.author;
  }
  auto change_list = changes.get_changes_info_data(Json::array(), repo.folder());
  ASSERT_EQ(change_list.size(), authors.size());
  for (const auto& change : change_list) EXPECT_EQ(change.insertions, 1);
}

TEST_F(GitInputTest, ARepositoryWithoutCommitsHasEmptyLists) {
  GitRepo repo(scratch / "empty");
  EXPECT_TRUE(commits.get_commit_data(Json::array(), repo.folder()).empty());
  EXPECT_TRUE(commits.get_repo_users(repo.folder(), Json::array()).empty());
  EXPECT_TRUE(changes.get_changes_info_data(Json::array(), repo.folder()).empty());
}

TEST_F(GitInputTest, AShallowCloneIsReadAsFarAsItGoes) {
  GitRepo origin(scratch / "origin");
  origin.commit(kAlice, "2021-01-01 10:00:00 +0000", {{"a.txt", "1\n"}});
  origin.commit(kBob, "2021-01-02 10:00:00 +0000", {{"a.txt", "1\n2\n"}});
  origin.commit(kJuergen, "2021-01-03 10:00:00 +0000", {{"a.txt", "1\n2\n3\n"}});
  GitRepo(scratch / "unused")
      .git({"clone", "-q", "--depth", "1", "file://" + origin.folder(), (scratch / "shallow").string()});
  const std::string shallow = (scratch / "shallow").string();
  auto list = commits.get_commit_data(Json::array(), shallow);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].author, kJuergen.name);
  auto change_list = changes.get_changes_info_data(Json::array(), shallow);
  ASSERT_EQ(change_list.size(), 1u);
  EXPECT_EQ(change_list[0].insertions, 3);  // the cut-off commit holds the whole file
}

}  // namespace
}  // namespace quarvex
