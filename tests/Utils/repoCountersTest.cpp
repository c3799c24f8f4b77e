#include <gtest/gtest.h>

#include "Quarvex/Utils/repoCounters.hpp"

namespace quarvex {
namespace {

using namespace repoCounters;

TEST(RepoCounterNumbers, MeansAndMedians) {
  struct Case {
    std::vector<std::int64_t> values;
    std::string mean;
    std::string median;
  };
  const std::vector<Case> cases = {
      {{}, "0", "0"},           {{3, 4, 10}, "5.67", "4"},
      {{7, 10}, "8.5", "8.5"},  {{3, 1}, "2", "2.0"},  // a whole mean stays whole, an even-count median is fractional
      {{5}, "5", "5"},          {{1, 2, 2, 2, 2, 2, 2, 2}, "1.88", "2.0"},  // 1.875 is exact: the tie goes to even
      {{0, 0, 1}, "0.33", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mean_of(c.values).dump(), c.mean);
    EXPECT_EQ(median_of(c.values).dump(), c.median);
  }
}

TEST(RepoCounters, EmptyListsGiveZeros) {
  EXPECT_EQ(Json(get_inserts_and_deletion({})), Json(InsertionsDeletionsModel{}));
  EXPECT_EQ(Json(get_commits_stat({})).dump(),
            R"({"_days_with_commits":0,"_mean_commits_per_day":0,"_median_commits_per_day":0})");
  EXPECT_EQ(get_only_file_commits({}), 0);
}

TEST(RepoCounters, InsertionsAndDeletionsPerCommitAndPerRunOfEqualDates) {
  const std::vector<ChangeRecord> records = {
      {"2020-03-01", 1, 3, 0}, {"2020-03-01", 2, 4, 6}, {"2020-03-02", 4, 10, 0}};
  EXPECT_EQ(Json(get_inserts_and_deletion(records)).dump(),
            R"({"_total_commits":3,"_days_with_commits":2,"_total_deletions":6,"_total_insertions":17,)"
            R"("_median_inserts_per_commit":4,"_mean_insert_per_commit":5.67,)"
            R"("_median_deletions_per_commit":0,"_mean_deletions_per_commit":2,)"
            R"("_median_changed_files_per_commit":2,"_mean_changed_files_per_commit":2.33,)"
            R"("_median_inserts_per_day":8.5,"_mean_insert_per_day":8.5,)"
            R"("_median_deletions_per_day":3.0,"_mean_deletions_per_day":3,)"
            R"("_median_changed_files_per_day":3.5,"_mean_changed_files_per_day":3.5})");

  // A date that comes back after another gives a second sum but is one day.
  auto back = get_inserts_and_deletion({{"D1", 1, 1, 0}, {"D2", 1, 2, 0}, {"D1", 1, 4, 0}});
  EXPECT_EQ(back.days_with_commits(), 2);
  EXPECT_EQ(back.median_inserts_per_day(), 2);  // sums 1, 2, 4
  EXPECT_EQ(back.mean_insert_per_day(), 2.33);

  auto single = get_inserts_and_deletion({{"D1", 3, 5, 7}});
  for (const auto& value : {single.median_inserts_per_commit(), single.mean_insert_per_commit(),
                            single.median_inserts_per_day(), single.mean_insert_per_day()}) {
    EXPECT_EQ(value, 5);
  }
  EXPECT_EQ(single.mean_changed_files_per_day(), 3);
  EXPECT_EQ(single.median_deletions_per_commit(), 7);
}

TEST(RepoCounters, CommitsPerUtcDate) {
  const std::vector<CommitRecord> records = {{"2020-03-05 00:30:00 +0100", "a"},  // 4 March in UTC
                                             {"2020-03-04 12:00:00 +0000", "b"},
                                             {"2020-03-04 23:00:00 -0100", "c"},  // 5 March in UTC
                                             {"2020-03-04 08:00:00 +0000", "d"}};
  auto stat = get_commits_stat(records);
  EXPECT_EQ(Json(stat).dump(), R"({"_days_with_commits":2,"_mean_commits_per_day":2,"_median_commits_per_day":2.0})");
  EXPECT_EQ(records[0].time, "2020-03-05 00:30:00 +0100");  // the caller's records keep their times
}

TEST(RepoCounters, BinaryFileCommitsHaveNeitherInsertionsNorDeletions) {
  EXPECT_EQ(get_only_file_commits({{"D", 1, 0, 0}, {"D", 1, 0, 4}, {"D", 2, 0, 0}, {"D", 1, 3, 0}}), 2);
}

TEST(RepoCounters, FileTypeTexts) {
  struct Case {
    Json used;
    Json unused;
    std::string all;
    std::string used_only;
  };
  const std::vector<Case> cases = {
      {Json::array(), Json::array(), "", ""},
      {{"md"}, Json::array(), " md", " md"},
      {{"md", "txt"}, {"*", "py"}, " md, txt, py", " md, txt"},
      {Json::array(), {"*"}, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_all_file_types(c.used, c.unused), c.all);
    EXPECT_EQ(get_used_file_types(c.used), c.used_only);
  }
}

}  // namespace
}  // namespace quarvex
