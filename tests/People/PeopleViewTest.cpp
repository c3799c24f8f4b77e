#include "Quarvex/People/PeopleView.hpp"

#include <gtest/gtest.h>

namespace quarvex::identities {
namespace {

TEST(PeopleView, OneRowPerPersonWithIssuesCommitsAndBlameShareBotsLeftOut) {
  Inputs in;
  in.accounts = {{"alee", 2, "Anna Lee", ""}, {"bkim", 3, "Bo Kim", ""}};
  in.git_identities = {{"Anna Lee", "alee@uni.example", 3, 30, 5, "2024-01-02 10:00:00.000", "2024-03-01 10:00:00.000"},
                       {"anna", "alee@uni.example", 1, 10, 0, "2023-12-31 10:00:00.000", "2023-12-31 10:00:00.000"},
                       {"Outsider", "out@corp.example", 2, 4, 4, "2024-02-01 10:00:00.000", "2024-02-02 10:00:00.000"},
                       {"renovate[bot]", "bot@renovate.example", 9, 900, 900, "2024-01-01 10:00:00.000", ""}};
  std::map<std::string, AccountActivity> activity{{"alee", {2, 1, 4, 0, "2024-01-05 10:00:00.000", "2024-04-01 10:00:00.000"}},
                                                  {"bkim", {0, 0, 1, 2, "2024-02-05 10:00:00.000", "2024-02-05 10:00:00.000"}}};
  const Json report = Json::parse(R"({"gitinspector": {"blame": {"authors": [
      {"name": "Anna Lee", "email": "alee@uni.example", "rows": 60}, {"name": "anna", "email": "alee@uni.example", "rows": 15},
      {"name": "Outsider", "email": "out@corp.example", "rows": 25}, {"name": "renovate[bot]", "email": "bot@renovate.example", "rows": 400}]}}})");
  const Json view = people_json(in, propose(in, {}), activity, blame_rows(report));

  ASSERT_EQ(view["people"].size(), 2u);
  const Json& anna = view["people"][0];
  EXPECT_EQ(anna["accounts"], Json::array({"alee"}));
  EXPECT_EQ(anna["git_names"], Json::array({"Anna Lee <alee@uni.example>", "anna <alee@uni.example>"}));
  EXPECT_EQ(anna["issues_opened"], 2);
  EXPECT_EQ(anna["issues_commented"], 4);
  EXPECT_EQ(anna["commits"], 4);
  EXPECT_EQ(anna["insertions"], 40);
  EXPECT_EQ(anna["blame_share"], 75.0);  // of the people's rows: the bot's are left out
  EXPECT_EQ(anna["first_activity"], "2023-12-31 10:00:00.000");
  EXPECT_EQ(anna["last_activity"], "2024-04-01 10:00:00.000");
  const Json& bo = view["people"][1];
  EXPECT_EQ(bo["commits"], 0);
  EXPECT_EQ(bo["issues_assigned"], 2);
  EXPECT_EQ(bo["blame_share"], 0.0);
  ASSERT_EQ(view["unlinked"].size(), 1u);
  EXPECT_EQ(view["unlinked"][0]["name"], "Outsider");
  EXPECT_EQ(view["unlinked"][0]["blame_share"], 25.0);
  ASSERT_EQ(view["bots"].size(), 1u);
  EXPECT_EQ(view["bots"][0]["git_names"], Json::array({"renovate[bot] <bot@renovate.example>"}));

  const Json without_report = people_json(in, propose(in, {}), activity, {});
  EXPECT_TRUE(without_report["people"][0]["blame_share"].is_null());
}

}  // namespace
}  // namespace quarvex::identities
