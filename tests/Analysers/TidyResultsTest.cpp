#include "Quarvex/Analysers/TidyResults.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarvex::tidy {
namespace {

Json raw_statistics(const std::string& project, Json median_closing_hours) {
  return {{"_general_project_info",
           {{"_project_name", project},
            {"_total_issues", 3},
            {"_avg_decr_length", 4.5},
            {"_members", Json::array({{{"username", "bob"}, {"name", "Bob"}}})},
            {"_user_participation", Json::array({{{"name", "=Eve"}, {"value", 2}}})},
            {"_statistic_assignment_mentioned",
             Json::array({{{"name", "Bob"}, {"series", Json::array({{{"name", "was mentioned"}, {"value", 1}}})}}})},
            {"_branch_information", {{"_total_branches", 2}, {"_default_branch", "main"}}},
            {"_user_branch_commit_stat",
             Json::array(
                 {{{"user", "Bob"}, {"branches", Json::array({{{"branch_name", "fix, \"x\""}, {"commits", 4}}})}}})}}},
          {"_project_time_infos",
           {{"_project_name", project},
            {"_median_closing_time", "3.0 day(s)"},
            {"_median_closing_hours", median_closing_hours}}},
          {"_used_features", {{"_project_name", project}, {"_total_commits", 7}}},
          {"_milestones", Json::array()},
          {"_milestone_statistics", nullptr}};
}

const Row& find(const std::vector<Row>& rows, const std::string& project, const std::string& from,
                const std::string& figure) {
  auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
    return row.project == project && row.period_from == from && row.figure == figure;
  });
  if (found == rows.end()) throw std::runtime_error("no row " + project + " " + from + " " + figure);
  return *found;
}

TEST(TidyResults, GroupOverTimeBoxesGivesOneNumberPerRowPerProjectAndPeriod) {
  const Request request{"group",
                        {7, 8},
                        {{"2024-01-01T00:00:00.000Z", "2024-01-31T23:59:59.999Z"},
                         {"2024-02-01T00:00:00.000+01:00", "2024-02-29T23:59:59.999+01:00"}}};
  const Json payload = Json::array({Json::array({raw_statistics("alpha", 75.5), raw_statistics("beta", nullptr)}),
                                    Json::array({raw_statistics("alpha", 1.25), raw_statistics("beta", 2.0)})});
  const std::vector<Row> rows = gitlab_rows(request, payload);

  const Row& issues = find(rows, "beta", "2024-02-01", "total_issues");
  EXPECT_EQ(issues.scope, "group");
  EXPECT_EQ(issues.project_id, 8);
  EXPECT_EQ(issues.period_to, "2024-02-29");
  EXPECT_EQ(issues.value, 3);
  EXPECT_EQ(issues.unit, "issues");
  EXPECT_EQ(find(rows, "alpha", "2024-01-01", "median_closing_hours").value, 75.5);
  EXPECT_EQ(find(rows, "alpha", "2024-01-01", "median_closing_hours").unit, "hours");
  EXPECT_TRUE(find(rows, "beta", "2024-01-01", "median_closing_hours").value.is_null());
  EXPECT_EQ(find(rows, "alpha", "2024-01-01", "avg_decr_length").unit, "characters");
  EXPECT_EQ(find(rows, "alpha", "2024-01-01", "branch_information.total_branches").value, 2);
  EXPECT_EQ(find(rows, "alpha", "2024-01-01", "participation").person, "=Eve");
  EXPECT_EQ(find(rows, "alpha", "2024-01-01", "was mentioned").person, "Bob");
  EXPECT_EQ(find(rows, "alpha", "2024-01-01", "commits_on_branch:fix, \"x\"").value, 4);
  // Texts never become rows: no duration text, no branch name, no member list.
  for (const Row& row : rows) {
    EXPECT_TRUE(row.value.is_number() || row.value.is_null()) << row.figure;
    EXPECT_NE(row.figure, "median_closing_time");
    EXPECT_NE(row.figure, "branch_information.default_branch");
  }
  const auto per_project_and_period =
      std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.figure == "total_commits"; });
  EXPECT_EQ(per_project_and_period, 4);
}

TEST(TidyResults, CsvQuotesDefusesFormulasAndLeavesEmptyCellsEmpty) {
  const Request whole{"project", {42}, {}};
  const std::vector<Row> rows = gitlab_rows(whole, Json::array({Json::array({raw_statistics("-p", nullptr)})}));
  const std::string text = csv(rows);
  EXPECT_TRUE(text.starts_with(std::string(kHeader) + "\r\n"));
  EXPECT_NE(text.find("\r\nproject,42,'-p,,,total_issues,,3,issues\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("project,42,'-p,,,median_closing_hours,,,hours\r\n"), std::string::npos);
  EXPECT_NE(text.find(",participation,'=Eve,2,issues\r\n"), std::string::npos);
  EXPECT_NE(text.find(",\"commits_on_branch:fix, \"\"x\"\"\",Bob,4,commits\r\n"), std::string::npos);
}

TEST(TidyResults, PseudonymsReplaceEveryPersonAndNothingElse) {
  Pseudonyms names("key");
  names.learn_people(Json::array({{{"username", "bob"}, {"name", "Bob"}}}));
  const std::vector<Row> rows =
      gitlab_rows({"project", {42}, {}}, Json::array({Json::array({raw_statistics("alpha", 1.0)})}));
  const std::string text = csv(rows, &names);
  EXPECT_EQ(text.find("Bob"), std::string::npos);
  EXPECT_EQ(text.find("Eve"), std::string::npos);
  EXPECT_NE(text.find(",was mentioned," + names.person("bob") + ",1,events"), std::string::npos);
  EXPECT_NE(text.find(",alpha,"), std::string::npos);
  EXPECT_EQ(json(rows, &names)[0]["person"], "");
}

TEST(TidyResults, RepositoryListsPerPeriodWithAuthors) {
  const Json git = Json::array({{{"_total_commits", 5}, {"_insert_delete_stat", {{"_total_insertions", 40}}}}});
  const Json users = Json::array({Json::array({{{"_user_name", "Ann"}, {"_total_commits", 5}, {"_merges", 1}}})});
  const Json groups = Json::array({{{"_survived_pi_chart", Json::array({{{"name", "Ann"}, {"value", 30}}})}}});
  const Json none = Json::array(), pages = Json::array({3});
  const std::vector<Row> rows =
      repository_rows({"project", {42}, {}}, "alpha", {git, users, groups, none, none, pages});
  EXPECT_EQ(find(rows, "alpha", "", "git.total_commits").value, 5);
  EXPECT_EQ(find(rows, "alpha", "", "git.insert_delete_stat.total_insertions").unit, "lines");
  const auto ann = std::find_if(rows.begin(), rows.end(), [](const Row& row) { return row.person == "Ann"; });
  ASSERT_NE(ann, rows.end());
  EXPECT_EQ(ann->figure, "git.total_commits");
  EXPECT_EQ(find(rows, "alpha", "", "git.surviving_lines").value, 30);
  EXPECT_EQ(find(rows, "alpha", "", "wiki.pages").unit, "pages");
  EXPECT_EQ(find(rows, "alpha", "", "wiki.pages").project_id, 42);
}

// Without clones the lists hold nothing for the period; a payload part may be missing or odd.
TEST(TidyResults, MissingPartsGiveNoRowsInsteadOfFailing) {
  const Json none = Json::array(), pages = Json::array({nullptr});
  EXPECT_TRUE(repository_rows({"project", {42}, {}}, "alpha", {none, none, none, none, none, pages}).empty());
  const Json odd = Json::array({Json::array({nullptr, Json{{"_general_project_info", "text"}}, Json::object()}), 5});
  EXPECT_TRUE(gitlab_rows({"group", {1, 2, 3}, {}}, odd).empty());
}

}  // namespace
}  // namespace quarvex::tidy
