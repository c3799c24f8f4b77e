#include <gtest/gtest.h>

#include "Quarvex/Utils/dataVisualisationRepository.hpp"

namespace quarvex {
namespace {

using V = RepositoryDataVisualiser;

TEST(RepositoryCharts, CommitsPerUtcDateInFirstSeenOrderRewritingTheTimes) {
  std::vector<CommitRecord> records = {
      {"2020-03-02 00:30:00 +0200", "a"}, {"2020-03-03 10:00:00 +0000", "b"}, {"2020-03-01 12:00:00 +0000", "c"}};
  EXPECT_EQ(V::make_single_line_chart_data(records, "proj"), Json::parse(R"([{"name": "proj", "series": [
      {"name": "2020-03-01", "value": 2}, {"name": "2020-03-03", "value": 1}]}])"));
  EXPECT_EQ(records[0].time, "2020-03-01");  // the caller's records now hold dates
  std::vector<CommitRecord> none;
  EXPECT_EQ(V::make_single_line_chart_data(none, "proj"), Json::parse(R"([{"name": "proj", "series": []}])"));
}

TEST(RepositoryCharts, ChangesPerRunOfEqualDates) {
  const V visualiser;
  EXPECT_EQ(visualiser.make_multi_line_chart_data({{"A", 1, 2, 3}, {"A", 1, 5, 0}, {"B", 2, 1, 1}, {"A", 4, 0, 9}}),
            Json::parse(R"([
      {"name": "changed_files", "series": [{"name": "A", "value": 2}, {"name": "B", "value": 2}, {"name": "A", "value": 4}]},
      {"name": "insertions", "series": [{"name": "A", "value": 7}, {"name": "B", "value": 1}, {"name": "A", "value": 0}]},
      {"name": "deletions", "series": [{"name": "A", "value": 3}, {"name": "B", "value": 1}, {"name": "A", "value": 9}]}])"));
  EXPECT_EQ(visualiser.make_multi_line_chart_data({}), Json::parse(R"([{"name": "changed_files", "series": []},
      {"name": "insertions", "series": []}, {"name": "deletions", "series": []}])"));
}

TEST(RepositoryCharts, FixedLabelChartsAndUnclampedOthers) {
  EXPECT_EQ(V::make_commit_pi_chat_data(2, 8, 1, -3), Json::parse(R"([{"name": "Coding related", "value": 8},
      {"name": "Merged Merge Requests", "value": 2}, {"name": "Binary file commit", "value": 1},
      {"name": "Manual merges", "value": -3}])"));
  const std::vector<ChangeRecord> changes = {{"D", 1, 60, 5}, {"D", 1, 40, 5}};
  const Json authors = Json::parse(R"([{"name": "a", "commits": 1, "insertions": 100, "deletions": 2},
      {"name": "b", "commits": 1, "insertions": 20, "deletions": 1}])");
  EXPECT_EQ(V::make_total_vs_coding_related_insertions_chart_data(changes, authors),
            Json::parse(R"([{"name": "Coding related", "value": 120}, {"name": "Others", "value": -20}])"));
  EXPECT_EQ(V::make_total_vs_coding_related_chart_deletions_data(changes, authors),
            Json::parse(R"([{"name": "Coding related", "value": 3}, {"name": "Others", "value": 7}])"));
  EXPECT_EQ(V::make_total_changes_chart_data(100, 10),
            Json::parse(R"([{"name": "Insertions", "value": 100}, {"name": "Deletions", "value": 10}])"));
  EXPECT_EQ(V::make_coding_related_changes_chart_data(authors),
            Json::parse(R"([{"name": "Insertions", "value": 120}, {"name": "Deletions", "value": 3}])"));
}

TEST(RepositoryCharts, AuthorChartsSortByCharacterCode) {
  EXPECT_EQ(V::make_group_commit_pi_chart({{"bob", 1}, {"Alice", 2}, {"Carol", 3}, {"\xc3\x89mile", 4}, {"Alice", 5}}),
            Json::parse(R"([{"name": "Alice", "value": 2}, {"name": "Alice", "value": 5}, {"name": "Carol", "value": 3},
      {"name": "bob", "value": 1}, {"name": "\u00c9mile", "value": 4}])"));
  const Json blame = Json::parse(R"([{"name": "bob", "rows": 4}, {"name": "Alice", "rows": 0}])");
  EXPECT_EQ(V::make_surviced_pi_chart(blame),
            Json::parse(R"([{"name": "Alice", "value": 0}, {"name": "bob", "value": 4}])"));
}

TEST(RepositoryCharts, InsertionDeletionBarsFromGitLeaveOutZerosThoseFromTheReportKeepThem) {
  const std::vector<AuthorChangeList> lists = {{"bob", {{"D", 1, 3, 0}, {"E", 1, 2, 0}}},
                                               {"binary", {{"D", 1, 0, 0}}},
                                               {"Alice", {{"D", 1, 0, 4}}},
                                               {"none", {}}};
  EXPECT_EQ(V::make_insert_deletions_group_bar_chart(lists), Json::parse(R"([
      {"name": "Insertions", "series": [{"name": "bob", "value": 5}]},
      {"name": "Deletions", "series": [{"name": "Alice", "value": 4}]}])"));
  const Json authors = Json::parse(R"([{"name": "bob", "commits": 2, "insertions": 0, "deletions": 1},
      {"name": "Alice", "commits": 1, "insertions": 7, "deletions": 0}])");
  EXPECT_EQ(V::make_insert_deletions_group_bar_chart_gitinspector(authors), Json::parse(R"([
      {"name": "Insertions", "series": [{"name": "Alice", "value": 7}, {"name": "bob", "value": 0}]},
      {"name": "Deletions", "series": [{"name": "Alice", "value": 0}, {"name": "bob", "value": 1}]}])"));
  EXPECT_EQ(V::make_group_commit_pi_chart_gitinspector(authors),
            Json::parse(R"([{"name": "Alice", "value": 1}, {"name": "bob", "value": 2}])"));
}

}  // namespace
}  // namespace quarvex
