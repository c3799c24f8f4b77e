#include <gtest/gtest.h>

#include "Quarvex/Analysers/UserAnalyser.hpp"
#include "Quarvex/Analysers/analysisJson.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using namespace quarvex::test_support;

const Json kReport = Json::parse(R"({"gitinspector": {
    "changes": {"authors": [{"name": "bob", "commits": 2, "insertions": 1, "deletions": 0},
                            {"name": "Alice", "commits": 3, "insertions": 5, "deletions": 0}]},
    "extensions": {"used": ["txt", "dat"], "unused": ["*", "py"]},
    "blame": {"authors": [{"name": "bob", "rows": 1}, {"name": "Alice", "rows": 2}]}}})");
const Json kFailedReport = Json::parse(R"({"gitinspector": {"exception": "no repository"}})");

const Json* payload_of(const Json& payloads, const std::string& name) {
  for (const auto& payload : payloads) {
    if (payload["_user_name"] == name) return &payload;
  }
  return nullptr;
}

class UserAnalyserOnSample : public ::testing::Test {
 protected:
  void SetUp() override { build_sample_history(repo); }
  test_support::TempDir scratch;
  GitRepo repo{scratch / "project"};
  UserAnalyser analyser;
};

TEST_F(UserAnalyserOnSample, PerAuthorCountsAndOrder) {
  auto [payloads, group] = analyser.get_git_user_statistics(Json::array(), repo.folder(), kReport);
  std::vector<std::string> names;
  for (const auto& payload : payloads) names.push_back(payload["_user_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Bob [bot]", "Doe, Jane", kJuergen.name, "bob"}));

  struct Case {
    std::string name;
    int total, coding_related, binary_files, merges;
  };
  const std::vector<Case> cases = {
      {"Alice", 4, 2, 0, 2},                             // a merge, and Ally's commit that the mailmap gives Alice
      {"Bob [bot]", 1, 0, 1, 0},                         // a binary-file commit
      {"Doe, Jane", 1, 1, 0, 0},                         // a comma in the name
      {kJuergen.name, 1, 1, 0, 0}, {"bob", 2, 2, 0, 0},  // an empty commit counts as coding related
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json* payload = payload_of(payloads, c.name);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ((*payload)["_total_commits"], c.total);
    EXPECT_EQ((*payload)["_coding_related"], c.coding_related);
    EXPECT_EQ((*payload)["_binary_files"], c.binary_files);
    EXPECT_EQ((*payload)["_merges"], c.merges);
    EXPECT_EQ((*payload)["_commit_line_chart_data"][0]["name"], c.name);
  }
  const Json& juergen = *payload_of(payloads, kJuergen.name);
  EXPECT_EQ(juergen["_commit_stat"], Json::parse(R"({"_days_with_commits": 1, "_mean_commits_per_day": 1,
      "_median_commits_per_day": 1})"));
  EXPECT_EQ(juergen["_commit_line_chart_data"][0]["series"], Json::parse(R"([{"name": "2020-03-04", "value": 1}])"));
  EXPECT_EQ(juergen["_insert_deletions_stat"]["_total_deletions"], 1);
  std::vector<std::string> keys;
  for (const auto& [key, value] : juergen.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"_user_name", "_commit_line_chart_data", "_changes_line_chart_data",
                                            "_total_commits", "_coding_related", "_binary_files", "_merges",
                                            "_insert_deletions_stat", "_commit_stat"}));
}

TEST_F(UserAnalyserOnSample, GroupPayloadFromGitAndFromTheReport) {
  auto [payloads, group] = analyser.get_git_user_statistics(Json::array(), repo.folder(), kReport);
  EXPECT_EQ(group, Json::parse(R"({
      "_pi_group_chart_total_commits": [{"name": "Alice", "value": 4}, {"name": "Bob [bot]", "value": 1},
          {"name": "Doe, Jane", "value": 1}, {"name": "J\u00fcrgen Gro\u00df", "value": 1}, {"name": "bob", "value": 2}],
      "_total_insert_deletions_group_bar_chart": [
          {"name": "Insertions", "series": [{"name": "Alice", "value": 5}, {"name": "Doe, Jane", "value": 2},
              {"name": "J\u00fcrgen Gro\u00df", "value": 1}, {"name": "bob", "value": 1}]},
          {"name": "Deletions", "series": [{"name": "J\u00fcrgen Gro\u00df", "value": 1}]}],
      "_pi_group_chart_coding_related_commits": [{"name": "Alice", "value": 3}, {"name": "bob", "value": 2}],
      "_coding_related_insert_deletions_group_bar_chart": [
          {"name": "Insertions", "series": [{"name": "Alice", "value": 5}, {"name": "bob", "value": 1}]},
          {"name": "Deletions", "series": [{"name": "Alice", "value": 0}, {"name": "bob", "value": 0}]}],
      "_total_file_types": " txt, dat, py",
      "_used_file_types": " txt, dat",
      "_survived_pi_chart": [{"name": "Alice", "value": 2}, {"name": "bob", "value": 1}]})"));

  auto [unused, failed_group] = analyser.get_git_user_statistics(Json::array(), repo.folder(), kFailedReport);
  EXPECT_EQ(failed_group["_pi_group_chart_total_commits"], group["_pi_group_chart_total_commits"]);
  EXPECT_EQ(failed_group["_total_insert_deletions_group_bar_chart"], group["_total_insert_deletions_group_bar_chart"]);
  for (const char* key : {"_pi_group_chart_coding_related_commits", "_coding_related_insert_deletions_group_bar_chart",
                          "_total_file_types", "_used_file_types", "_survived_pi_chart"}) {
    EXPECT_TRUE(failed_group[key].is_null()) << key;
  }
}

TEST_F(UserAnalyserOnSample, AnAuthorWithOnlyMergesInTheTimeBox) {
  const Json box = {{"fromVal", "2020-03-10T00:00:00.000Z"}, {"toVal", "2020-03-10T23:59:59.000Z"}};
  auto [payloads, group] = analyser.get_git_user_statistics(box, repo.folder(), kReport);
  ASSERT_EQ(payloads.size(), 1u);
  const Json& alice = payloads[0];
  EXPECT_EQ(alice["_total_commits"], 1);
  EXPECT_EQ(alice["_merges"], 1);
  EXPECT_EQ(alice["_coding_related"], 0);
  EXPECT_EQ(alice["_binary_files"], 0);
  EXPECT_EQ(alice["_insert_deletions_stat"], Json(InsertionsDeletionsModel{}));
  EXPECT_EQ(alice["_commit_stat"], Json(CommitStatModel{}));
}

TEST_F(UserAnalyserOnSample, NoCommitsInTheTimeBox) {
  const Json box = {{"fromVal", "2021-01-01T00:00:00.000Z"}, {"toVal", "2021-02-01T00:00:00.000Z"}};
  auto [payloads, group] = analyser.get_git_user_statistics(box, repo.folder(), kFailedReport);
  EXPECT_EQ(payloads, Json::array());
  EXPECT_EQ(group["_pi_group_chart_total_commits"], Json::array());
  EXPECT_EQ(group["_total_insert_deletions_group_bar_chart"], Json::parse(R"([{"name": "Insertions", "series": []},
      {"name": "Deletions", "series": []}])"));
}

TEST_F(UserAnalyserOnSample, WikiAuthorsHaveNoCodingBinaryOrMergeCounts) {
  auto [payloads, group] = analyser.get_wiki_user_statistics(Json::array(), repo.folder(), kReport);
  ASSERT_EQ(payloads.size(), 5u);
  for (const auto& payload : payloads) {
    for (const char* key : {"_coding_related", "_binary_files", "_merges"}) EXPECT_TRUE(payload[key].is_null()) << key;
  }
  EXPECT_EQ((*payload_of(payloads, "Alice"))["_total_commits"], 4);
  EXPECT_EQ(group["_used_file_types"], " txt, dat");
}

TEST(UserAnalyserReport, AReportMissingAListIsAnError) {
  Json report = kReport;
  report["gitinspector"].erase("blame");
  EXPECT_THROW(UserAnalyser{}.get_all_group_visual_data({}, {}, report), Json::out_of_range);
}

}  // namespace
}  // namespace quarvex
