#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueCollector.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using test_support::error_of;
using test_support::FakeGitLab;
using ::testing::HasSubstr;

Json recorded(const std::string& name) {
  return Json::parse(
      test_support::read_file(std::filesystem::path(QUARVEX_SOURCE_DIR) / "tests/fixtures/gitlab" / name));
}

// Gives each issue as listed; its participants are served from a project of its own.
class IssueCollectorTest : public ::testing::Test {
 protected:
  IssueCollectorTest() {
    std::ofstream("token_info.json") << Json::array({{{"url", server_.base_url()}, {"token", "tok"}}}).dump();
    ApiConnectionService& api = ApiConnectionService::get_instance();
    api.set_gitlab_url(server_.base_url());
    api.set_token("tok");
  }
  ~IssueCollectorTest() override { platform().http.reset(); }

  Json general_info(const Json& issue) {
    const std::int64_t iid = issue["iid"].get<std::int64_t>();
    Json served = issue;
    served["participants"] = Json::array();
    server_.set_dataset({{"token", "tok"}, {"projects", {{{"id", 5}, {"name", "p"}, {"issues", {served}}}}}});
    ApiConnectionService::get_instance().set_project_id(5);
    return Json(collector_.collect_general_single_issue_info(iid, issue));
  }

  test_support::TempDir dir_{test_support::TempDir::Enter::yes};
  FakeGitLab server_{Json{{"token", "tok"}, {"projects", Json::array()}}};
  IssueCollector collector_;
};

TEST_F(IssueCollectorTest, StoresWhatRecordedServersSendAfterTheOlderKeys) {
  struct Case {
    const char* file;
    int index;    // in a list answer, else -1
    Json stored;  // the keys from _issue_type on
  };
  const Json ben = recorded("issue.kitware.json")["assignee"];
  const Json laura = recorded("issue.ogr.json")["closed_by"];
  const Json zero_time = {{"time_estimate", 0}, {"total_time_spent", 0}};
  const Case cases[] = {
      // gitlab.com 2020: neither issue_type nor type yet.
      {"issue.ogr.json",
       -1,
       {{"_issue_type", "issue"},
        {"_confidential", false},
        {"_weight", nullptr},
        {"_time_stats", zero_time},
        {"_assignees", Json::array()},
        {"_closed_by", laura},
        {"_due_date", nullptr},
        {"_milestone_title", nullptr},
        {"_author_username", "lbarcziova"},
        {"_author_id", 4594931},
        {"_assignee_usernames", Json::array()},
        {"_assignee_ids", Json::array()},
        {"_web_url", "https://gitlab.com/packit-service/ogr-tests/-/issues/1"}}},
      // Self-managed 2021, no weight (a free edition).
      {"issue.kitware.json",
       -1,
       {{"_issue_type", "issue"},
        {"_confidential", false},
        {"_weight", nullptr},
        {"_time_stats", zero_time},
        {"_assignees", {ben}},
        {"_closed_by", nullptr},
        {"_due_date", nullptr},
        {"_milestone_title", nullptr},
        {"_author_username", "ben.boeckel"},
        {"_author_id", 13},
        {"_assignee_usernames", {"ben.boeckel"}},
        {"_assignee_ids", {13}},
        {"_web_url", "https://gitlab.kitware.com/utils/rust-gitlab/-/issues/6"}}},
      // 2017: no closed_by, type, weight, time_stats or task fields.
      {"issue.kitware-2017.json",
       -1,
       {{"_issue_type", "issue"},
        {"_confidential", false},
        {"_weight", nullptr},
        {"_time_stats", nullptr},
        {"_assignees", {recorded("issue.kitware-2017.json")["assignee"]}},
        {"_closed_by", nullptr},
        {"_due_date", nullptr},
        {"_milestone_title", nullptr},
        {"_author_username", "ben.boeckel"},
        {"_author_id", 13},
        {"_assignee_usernames", {"ben.boeckel"}},
        {"_assignee_ids", {13}},
        {"_web_url", "https://gitlab.kitware.com/utils/rust-gitlab/issues/6"}}},
      {"issues_list.gitea-migration.json",
       1,
       {{"_issue_type", "issue"},
        {"_confidential", false},
        {"_weight", nullptr},
        {"_time_stats", zero_time},
        {"_assignees", Json::array()},
        {"_closed_by", recorded("issues_list.gitea-migration.json")[1]["closed_by"]},
        {"_due_date", nullptr},
        {"_milestone_title", "1.1.0"},
        {"_author_username", "lafriks"},
        {"_author_id", 1241334},
        {"_assignee_usernames", Json::array()},
        {"_assignee_ids", Json::array()},
        {"_web_url", "https://gitlab.com/gitea/test_repo/-/issues/2"}}},
  };
  for (const Case& c : cases) {
    const Json answer = c.index < 0 ? recorded(c.file) : recorded(c.file)[c.index];
    const Json info = general_info(answer);
    Json newer = Json::object();
    bool after = false;
    for (const auto& [key, value] : info.items()) {
      after = after || key == "_issue_type";
      if (after) newer[key] = value;
    }
    EXPECT_EQ(newer, c.stored) << c.file;
    EXPECT_EQ(info.begin().key(), "_iid") << c.file;
    EXPECT_EQ(std::next(info.begin(), 16).key(), "_milestone_assigned") << c.file;
  }
}

// GitLab 16 says has_tasks of every issue; only a counted task makes one.
TEST_F(IssueCollectorTest, AnIssueHasTasksOnlyWhereTheServerCountsOne) {
  const Json gitlab16 = recorded("issues_list.gitea-migration.json")[0];
  ASSERT_EQ(gitlab16["has_tasks"], true);
  ASSERT_EQ(gitlab16["task_completion_status"]["count"], 0);
  EXPECT_EQ(general_info(gitlab16)["_has_tasks"], false);
  EXPECT_EQ(general_info(gitlab16)["_milestone_title"], "1.0.0");

  struct Case {
    Json has_tasks;  // null: not sent
    Json status;     // null: not sent
    bool stored;
  };
  const Case cases[] = {
      {true, {{"count", 2}, {"completed_count", 1}}, true},
      {true, nullptr, true},
      {false, {{"count", 2}, {"completed_count", 0}}, false},
      {nullptr, {{"count", 2}, {"completed_count", 0}}, false},
  };
  for (const Case& c : cases) {
    Json issue = gitlab16;
    issue.erase("has_tasks");
    issue.erase("task_completion_status");
    if (!c.has_tasks.is_null()) issue["has_tasks"] = c.has_tasks;
    if (!c.status.is_null()) issue["task_completion_status"] = c.status;
    EXPECT_EQ(general_info(issue)["_has_tasks"], c.stored) << issue.dump();
  }
}

TEST_F(IssueCollectorTest, ReadsTheTypeTheWeightAndTheOtherNewerFields) {
  struct Case {
    Json changes;
    const char* key;
    Json stored;
  };
  const Json bob = {{"id", 7}, {"username", "bob"}, {"name", "Bob"}};
  const Case cases[] = {
      {{{"type", "INCIDENT"}, {"issue_type", nullptr}}, "_issue_type", "incident"},
      {{{"type", "TEST_CASE"}}, "_issue_type", "issue"},  // issue_type wins
      {{{"issue_type", "task"}, {"type", "TASK"}}, "_issue_type", "task"},
      {{{"confidential", true}}, "_confidential", true},
      {{{"weight", 3}}, "_weight", 3},
      {{{"due_date", "2024-05-01"}}, "_due_date", "2024-05-01"},
      {{{"time_stats", {{"time_estimate", 3600}, {"total_time_spent", 1800}, {"human_time_estimate", "1h"}}}},
       "_time_stats",
       {{"time_estimate", 3600}, {"total_time_spent", 1800}}},
      {{{"assignees", {bob, nullptr}}}, "_assignee_usernames", {"bob"}},
      {{{"assignees", {bob, {{"name", "No Id"}}}}}, "_assignee_ids", {7, nullptr}},
  };
  for (const Case& c : cases) {
    Json issue = recorded("issues_list.gitea-migration.json")[0];
    for (const auto& [key, value] : c.changes.items()) {
      if (value.is_null())
        issue.erase(key);
      else
        issue[key] = value;
    }
    EXPECT_EQ(general_info(issue)[c.key], c.stored) << c.changes.dump();
  }
  // Servers from before several assignees send only `assignee`.
  Json single = recorded("issue.kitware-2017.json");
  single.erase("assignees");
  EXPECT_EQ(general_info(single)["_assignee_usernames"], Json({"ben.boeckel"}));
}

TEST_F(IssueCollectorTest, AFieldOfTheWrongKindFailsNamingIt) {
  struct Case {
    const char* key;
    Json value;
    const char* message;
  };
  const Case cases[] = {
      {"issue_type", 5, "field \"issue_type\" is not a text"},
      {"confidential", "no", "field \"confidential\" is not a boolean"},
      {"weight", "3", "field \"weight\" is not an integer"},
      {"time_stats",
       {{"time_estimate", "1h"}, {"total_time_spent", 0}},
       "(time_stats): field \"time_estimate\" is not an integer"},
      {"assignees", "bob", "field \"assignees\" is not a list"},
      {"closed_by", "bob", "field \"closed_by\" is not a user"},
      {"due_date", 20240501, "field \"due_date\" is not a text"},
      {"milestone", {{"id", 1}, {"title", 1}}, "(milestone): field \"title\" is not a text"},
      {"web_url", false, "field \"web_url\" is not a text"},
  };
  for (const Case& c : cases) {
    Json issue = recorded("issues_list.gitea-migration.json")[0];
    issue[c.key] = c.value;
    EXPECT_THAT(error_of([&] { general_info(issue); }),
                HasSubstr("issue 1 of project 5" + std::string(c.message[0] == '(' ? " " : ": ") + c.message))
        << c.key;
  }
}

}  // namespace
}  // namespace quarvex
