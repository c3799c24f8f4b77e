#include <gtest/gtest.h>

#include "Quarvex/Analysers/RepoAnalyser.hpp"
#include "Quarvex/Analysers/analysisJson.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using namespace quarvex::test_support;

Json project_stats(int total_commits, int merged) {
  return {{"_used_features", {{"_total_commits", total_commits}, {"_merge_requests_merged", merged}}}};
}

const Json kReport = Json::parse(R"({"gitinspector": {
    "changes": {"authors": [{"name": "a", "commits": 3, "insertions": 12, "deletions": 2}]},
    "extensions": {"used": ["txt"], "unused": []}, "blame": {"authors": []}}})");
const Json kFailedReport = Json::parse(R"({"gitinspector": {"exception": "no repository"}})");

const std::vector<std::string> kPayloadKeys = {"_commit_pi_chart_data",
                                               "_commit_line_chart_data",
                                               "_insertions_coding_related_pi_chart",
                                               "_deletions_coding_related_pi_chart",
                                               "_inserts_and_deltions_total_data",
                                               "_inserts_and_deltions_coding_related_data",
                                               "_changes_line_chart_data",
                                               "_total_commits",
                                               "_coding_related",
                                               "_only_files",
                                               "_merged_mrs",
                                               "_manual_merges",
                                               "_insert_delete_stat",
                                               "_commit_stat"};

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(RepoAnalyserFigures, CommitFiguresAreNotClamped) {
  struct Case {
    std::size_t local_commits;
    std::size_t binary_changes;
    int total;
    int merged;
    int coding_related;
    int manual_merges;
  };
  const std::vector<Case> cases = {{10, 2, 9, 2, 8, -3}, {0, 0, 12, 3, 0, 9}, {4, 1, 6, 1, 3, 1}};
  RepoAnalyser analyser;
  for (const auto& c : cases) {
    std::vector<CommitRecord> commits(c.local_commits, {"2020-03-05 10:00:00 +0000", "a"});
    std::vector<ChangeRecord> changes(c.local_commits - c.binary_changes, {"2020-03-05", 1, 2, 1});
    changes.insert(changes.end(), c.binary_changes, ChangeRecord{"2020-03-05", 1, 0, 0});
    Json payload =
        plain_json(analyser.get_all_repository_data("p", project_stats(c.total, c.merged), kReport, commits, changes));
    SCOPED_TRACE(payload.dump());
    EXPECT_EQ(payload["_total_commits"], c.total);
    EXPECT_EQ(payload["_coding_related"], c.coding_related);
    EXPECT_EQ(payload["_only_files"], static_cast<int>(c.binary_changes));
    EXPECT_EQ(payload["_merged_mrs"], c.merged);
    EXPECT_EQ(payload["_manual_merges"], c.manual_merges);
    EXPECT_EQ(payload["_commit_pi_chart_data"][3], (Json{{"name", "Manual merges"}, {"value", c.manual_merges}}));
    EXPECT_EQ(keys_of(payload), kPayloadKeys);
  }
}

TEST(RepoAnalyserFigures, NoCommitsGiveZeroStatistics) {
  Json payload = plain_json(RepoAnalyser{}.get_all_repository_data("p", project_stats(12, 3), kReport, {}, {}));
  EXPECT_EQ(payload["_insert_delete_stat"], Json(InsertionsDeletionsModel{}));
  EXPECT_EQ(payload["_commit_stat"], Json(CommitStatModel{}));
  EXPECT_EQ(payload["_commit_line_chart_data"], Json::parse(R"([{"name": "p", "series": []}])"));
  EXPECT_EQ(payload["_insertions_coding_related_pi_chart"][1]["value"], -12);
}

TEST(RepoAnalyserFigures, MissingFiguresAreErrors) {
  RepoAnalyser analyser;
  EXPECT_THROW(analyser.get_all_repository_data("p", Json::object(), kReport, {}, {}), Json::out_of_range);
  EXPECT_THROW(
      analyser.get_all_repository_data("p", project_stats(1, 0), Json::parse(R"({"gitinspector": {}})"), {}, {}),
      Json::out_of_range);
}

class RepoAnalyserOnSample : public ::testing::Test {
 protected:
  void SetUp() override { build_sample_history(repo); }
  test_support::TempDir scratch;
  GitRepo repo{scratch / "project"};
  RepoAnalyser analyser;
};

TEST_F(RepoAnalyserOnSample, GitPayloadCombinesLocalFiguresReportAndProjectStatistics) {
  Json payload = analyser.get_git_repo_statistics("proj", Json::array(), repo.folder(), project_stats(10, 1), kReport);
  EXPECT_EQ(keys_of(payload), kPayloadKeys);
  EXPECT_EQ(payload["_commit_pi_chart_data"], Json::parse(R"([{"name": "Coding related", "value": 7},
      {"name": "Merged Merge Requests", "value": 1}, {"name": "Binary file commit", "value": 1},
      {"name": "Manual merges", "value": 1}])"));
  // The statistic counts UTC dates of the full commit times; the chart then has one entry per date.
  EXPECT_EQ(payload["_commit_stat"], Json::parse(R"({"_days_with_commits": 7, "_mean_commits_per_day": 1.14,
      "_median_commits_per_day": 1})"));
  EXPECT_EQ(payload["_commit_line_chart_data"][0]["series"][1], (Json{{"name", "2020-03-04"}, {"value", 1}}));
  EXPECT_EQ(payload["_commit_line_chart_data"][0]["series"][5], (Json{{"name", "2020-03-09"}, {"value", 2}}));
  EXPECT_EQ(payload["_inserts_and_deltions_total_data"], Json::parse(R"([{"name": "Insertions", "value": 9},
      {"name": "Deletions", "value": 3}])"));
  EXPECT_EQ(payload["_insertions_coding_related_pi_chart"], Json::parse(R"([{"name": "Coding related", "value": 12},
      {"name": "Others", "value": -3}])"));
  EXPECT_EQ(payload["_inserts_and_deltions_coding_related_data"][1], (Json{{"name", "Deletions"}, {"value", 2}}));
  EXPECT_EQ(payload["_insert_delete_stat"]["_total_commits"], 7);
  EXPECT_EQ(payload["_insert_delete_stat"]["_days_with_commits"], 6);
  EXPECT_EQ(payload["_changes_line_chart_data"][1]["series"][4], (Json{{"name", "2020-03-09"}, {"value", 2}}));
}

TEST_F(RepoAnalyserOnSample, AReportWithExceptionLeavesOnlyTheCodingRelatedChartsNull) {
  Json payload =
      analyser.get_git_repo_statistics("proj", Json::array(), repo.folder(), project_stats(10, 1), kFailedReport);
  for (const auto& key : kPayloadKeys) {
    bool report_based = key == "_insertions_coding_related_pi_chart" || key == "_deletions_coding_related_pi_chart" ||
                        key == "_inserts_and_deltions_coding_related_data";
    EXPECT_EQ(payload[key].is_null(), report_based) << key;
  }
}

TEST_F(RepoAnalyserOnSample, WikiPayloadRestsOnLocalFiguresAlone) {
  Json payload = analyser.get_wiki_repo_statistics("proj.wiki", Json::array(), repo.folder());
  EXPECT_EQ(keys_of(payload), kPayloadKeys);
  for (const char* key : {"_commit_pi_chart_data", "_insertions_coding_related_pi_chart",
                          "_deletions_coding_related_pi_chart", "_inserts_and_deltions_coding_related_data"}) {
    EXPECT_TRUE(payload[key].is_null()) << key;
  }
  EXPECT_EQ(payload["_total_commits"], 8);  // the commits that are not merges
  for (const char* key : {"_coding_related", "_only_files", "_merged_mrs", "_manual_merges"}) {
    EXPECT_EQ(payload[key], 0) << key;
  }
  EXPECT_EQ(payload["_commit_line_chart_data"][0]["name"], "proj.wiki");
  EXPECT_EQ(payload["_commit_stat"]["_days_with_commits"], 7);
  EXPECT_EQ(payload["_inserts_and_deltions_total_data"][0]["value"], 9);
}

}  // namespace
}  // namespace quarvex
