#include <gtest/gtest.h>

#include <vector>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/TimeBoxCut.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
using namespace test_support;

TEST(TimeBoxCut, TimeBoxCutKeepsWhatChangedWithinTheDatesAsWritten) {
  Json data = event_log(
      Json::array({issue({{"_iid", 1}, {"_update_time", "2024-01-31 23:30:00.000"}}),
                   issue({{"_iid", 2}, {"_update_time", "2024-02-01 00:00:00.000"}}),
                   issue({{"_iid", 3}, {"_update_time", "2024-02-29 23:59:59.999"}}),
                   issue({{"_iid", 4}, {"_update_time", "2024-03-01 00:00:00.000"}})}),
      Json::array({event("opened", "Issue", "in", nullptr, nullptr, nullptr, "2024-02-10T10:00:00.000+01:00"),
                   event("opened", "Issue", "out", nullptr, nullptr, nullptr, "2024-03-01T00:30:00.000+01:00")}),
      Json::array({milestone("active", nullptr, nullptr, 1, "2024-01-15T00:00:00.000Z"),
                   milestone("active", nullptr, nullptr, 2, "2024-01-16T00:00:00.000Z"),
                   milestone("active", nullptr, nullptr, 3, "2024-02-29T23:00:00.000-05:00")}));
  Json& cut = get_data_within_time_box(data, "2024-02-01T00:00:00.000+01:00", "2024-02-29T23:59:59.999+01:00");
  EXPECT_EQ(&cut, &data);
  std::vector<int> iids;
  for (const auto& i : data["_issues"]) iids.push_back(i["_general_info"]["_iid"].get<int>());
  EXPECT_EQ(iids, (std::vector<int>{2, 3}));
  ASSERT_EQ(data["_user_events_statistic"].size(), 1u);
  EXPECT_EQ(data["_user_events_statistic"][0]["_author"], "in");
  ASSERT_EQ(data["_milestone_statistics"].size(), 1u);
  EXPECT_EQ(data["_milestone_statistics"][0]["_assigend_issues"], 3);
  EXPECT_EQ(data["_number_of_labels"], 3);  // everything else stays
  EXPECT_THROW(get_data_within_time_box(data, "2024-02-01", "2024-02-29T00:00:00Z"), TimeFormatError);
}
}  // namespace quarvex
