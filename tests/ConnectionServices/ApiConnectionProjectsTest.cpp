#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConnectionServices/ApiConnectionFixture.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "support/ErrorText.hpp"

namespace quarvex {
namespace {

using test_support::ApiConnectionServiceTest;
using test_support::dataset;
using test_support::error_of;
using test_support::kToken;
using test_support::numbered;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(ApiConnectionServiceTest, GroupProjectsComeInKeysetPages) {
  Json data = dataset();
  Json ids = Json::array();
  for (int id = 1000; id < 1150; ++id) {
    data["projects"].push_back({{"id", id}, {"name", "p" + std::to_string(id)}});
    ids.push_back(2149 - id);  // the group lists them newest first
  }
  data["groups"][0]["projects"] = ids;
  server_->set_dataset(data);
  auto& api = api_on_project();
  std::vector<std::int64_t> found = api.get_all_project_ids_of_group("3");
  ASSERT_EQ(found.size(), 150u);
  EXPECT_EQ(found.front(), 1000);
  EXPECT_EQ(found.back(), 1149);
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
  EXPECT_THAT(targets(), ElementsAre("/api/v4/groups/3/projects?pagination=keyset&order_by=id&sort=asc&per_page=100",
                                     "/api/v4/groups/3/projects?order_by=id&pagination=keyset&sort=asc"
                                     "&id_after=1099&per_page=100"));
}

TEST_F(ApiConnectionServiceTest, GroupProjectsWithTheirSubgroupsAtAnyDepth) {
  Json data = dataset();
  for (int id : {20, 21, 22}) data["projects"].push_back({{"id", id}, {"name", "p" + std::to_string(id)}});
  data["groups"].push_back({{"id", 40}, {"name", "sub"}, {"parent_id", 3}, {"projects", {21}}});
  data["groups"].push_back({{"id", 41}, {"name", "subsub"}, {"parent_id", 40}, {"projects", {20}}});
  data["groups"].push_back({{"id", 42}, {"name", "beside"}, {"projects", {22}}});
  server_->set_dataset(data);
  auto& api = api_on_project();
  const std::vector<std::int64_t> plain = api.get_all_project_ids_of_group("3");
  const std::vector<std::int64_t> all = api.get_all_project_ids_of_group("3", true);
  EXPECT_EQ(all.size(), plain.size() + 2);
  EXPECT_NE(std::find(all.begin(), all.end(), 20), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), 21), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), 22), all.end());
  EXPECT_EQ(targets().back(),
            "/api/v4/groups/3/projects?pagination=keyset&order_by=id&sort=asc&include_subgroups=true&per_page=100");
}

TEST_F(ApiConnectionServiceTest, ListingsOfAnotherServerGoOutWithoutTheToken) {
  auto& api = ApiConnectionService::get_instance();
  const std::string other = "http://localhost:" + std::to_string(server_->port()) + "/";
  api.get_projects(url_);  // before any set-up: no token at all
  api.set_gitlab_url(url_);
  EXPECT_EQ(api.get_projects(url_).size(), 2u);
  EXPECT_EQ(api.get_groups(url_)[0]["name"], "team");
  EXPECT_EQ(api.get_projects(other).size(), 2u);
  api.get_groups(other);
  auto log = server_->requests();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].private_token, "");
  EXPECT_EQ(log[1].private_token, kToken);
  EXPECT_EQ(log[2].private_token, kToken);
  EXPECT_EQ(log[3].private_token, "");
  EXPECT_EQ(log[4].private_token, "");
  EXPECT_EQ(log[1].target, "/api/v4/projects?per_page=100");
  EXPECT_EQ(log[2].target, "/api/v4/groups?per_page=100");
}

Json search_dataset() {
  auto project = [](int id, const std::string& name, const std::string& path, const char* active, bool member) {
    return Json{
        {"id", id}, {"name", name}, {"path_with_namespace", path}, {"last_activity_at", active}, {"member", member}};
  };
  return {{"token", kToken},
          {"projects",
           {project(1, "Beta Tools", "team/beta-tools", "2021-01-01", true),
            project(2, "Übersicht Beta", "team/uebersicht", "2022-05-01", true),
            project(3, "beta-public", "others/beta-public", "2023-01-01", false),
            project(4, "alpha", "team/alpha", "2020-01-01", true)}},
          {"groups",
           {{{"id", 5}, {"name", "team"}, {"full_path", "team"}, {"member", true}},
            {{"id", 6}, {"name", "team-others"}, {"full_path", "others/team-others"}, {"member", false}}}}};
}

std::vector<std::int64_t> ids_of(const Json& items) {
  std::vector<std::int64_t> ids;
  for (const Json& item : items) ids.push_back(item["id"].get<std::int64_t>());
  return ids;
}

TEST_F(ApiConnectionServiceTest, SearchesAskTheServerWithTheTextEncodedAndTheScope) {
  server_->set_dataset(search_dataset());
  auto& api = api_on_project();
  const std::string p = "/api/v4/projects?";
  const std::string g = "/api/v4/groups?";
  struct Case {
    std::string text;
    SearchScope scope;
    std::string target;
    std::vector<std::int64_t> ids;  // newest activity first
  };
  const std::vector<Case> cases = {
      {"beta",
       SearchScope::MyProjects,
       p + "search=beta&per_page=100&order_by=last_activity_at&membership=true",
       {2, 1}},
      {"beta", SearchScope::AllProjects, p + "search=beta&per_page=100&order_by=last_activity_at", {3, 2, 1}},
      {"Übersicht Beta",
       SearchScope::MyProjects,
       p + "search=%C3%9Cbersicht%20Beta&per_page=100&order_by=last_activity_at&membership=true",
       {2}},
      {"team/beta",
       SearchScope::AllProjects,
       p + "search=team%2Fbeta&per_page=100&search_namespaces=true&order_by=last_activity_at",
       {1}},
      {"a&b=c", SearchScope::AllProjects, p + "search=a%26b%3Dc&per_page=100&order_by=last_activity_at", {}},
      {"", SearchScope::AllProjects, p + "per_page=100&order_by=last_activity_at&membership=true", {2, 1, 4}},
      {"team", SearchScope::MyGroups, g + "search=team&per_page=100&min_access_level=10", {5}},
      {"team", SearchScope::AllGroups, g + "search=team&per_page=100&all_available=true", {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    server_->clear_log();
    ApiConnectionService::SearchResult found = api.search_projects(url_, c.text, c.scope);
    EXPECT_THAT(targets(), ElementsAre(c.target));
    EXPECT_EQ(ids_of(found.items), c.ids);
    EXPECT_EQ(found.total, static_cast<std::int64_t>(c.ids.size()));
    EXPECT_FALSE(found.more);
  }
  // The listings' own form: the whole objects as GitLab sends them.
  EXPECT_EQ(api.search_projects(url_, "alpha", SearchScope::MyProjects).items[0]["path_with_namespace"], "team/alpha");
  EXPECT_EQ(server_->requests().back().private_token, kToken);
  const std::string other = "http://localhost:" + std::to_string(server_->port()) + "/";
  api.search_projects(other, "alpha", SearchScope::MyProjects);
  EXPECT_EQ(server_->requests().back().private_token, "");
}

TEST_F(ApiConnectionServiceTest, SearchPagesStopAtTheBound) {
  Json many = numbered(1250, [](int i) {
    return Json{{"id", i}, {"name", "app " + std::to_string(i)}, {"member", true}};
  });
  server_->set_dataset({{"token", kToken}, {"projects", many}});
  auto& api = api_on_project();
  const std::string first = "/api/v4/projects?search=app&per_page=100&order_by=last_activity_at&membership=true";

  ApiConnectionService::SearchResult found = api.search_projects(url_, "app", SearchScope::MyProjects);
  EXPECT_EQ(found.items.size(), ApiConnectionService::kSearchBound);
  EXPECT_EQ(found.items.back()["id"], 1000);
  EXPECT_EQ(found.total, 1250);
  EXPECT_TRUE(found.more);
  ASSERT_EQ(targets().size(), 10u);  // no request for page 11
  EXPECT_EQ(targets()[0], first);
  // Page 10 is the answer's next link: GitLab's parameters in its own order.
  EXPECT_EQ(targets()[9], "/api/v4/projects?membership=true&order_by=last_activity_at&search=app&page=10&per_page=100");

  // Without totals (GitLab leaves them out of long lists) the next-page header leads.
  server_->clear_log();
  server_->add_fault(
      {.pattern = "search=app", .times = -1, .keep_answer = true, .drop_headers = {"x-total", "x-total-pages"}});
  found = api.search_projects(url_, "app 1", SearchScope::MyProjects);  // 1, 10-19, 100-199, 1000-1250
  EXPECT_EQ(found.items.size(), 362u);
  EXPECT_EQ(found.total, std::nullopt);
  EXPECT_FALSE(found.more);
  EXPECT_EQ(targets().size(), 4u);
  found = api.search_projects(url_, "app", SearchScope::MyProjects);
  EXPECT_EQ(found.items.size(), ApiConnectionService::kSearchBound);
  EXPECT_TRUE(found.more);
  EXPECT_EQ(targets().size(), 14u);
}

TEST_F(ApiConnectionServiceTest, ASearchWithARefusedTokenSaysSo) {
  auto& api = api_on_project();
  api.set_token("glpat-REFUSED-42");
  EXPECT_THAT(error_of([&] { api.search_projects(url_, "x", SearchScope::MyProjects); }),
              AllOf(HasSubstr("GitLab at " + url_ + " refused the access token (401 Unauthorized)"),
                    HasSubstr("token_info.json"), Not(HasSubstr("REFUSED"))));
}

}  // namespace
}  // namespace quarvex
