#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using test_support::FakeGitLab;

constexpr const char* kToken = "glpat-s3cret";

Json numbered(int count, const std::function<Json(int)>& make) {
  Json items = Json::array();
  for (int i = 1; i <= count; ++i) items.push_back(make(i));
  return items;
}

Json dataset() {
  Json issues = numbered(25, [](int i) {
    Json issue = {{"iid", i}, {"title", "issue " + std::to_string(i)},
                  {"state", i <= 10 ? "closed" : "opened"}, {"updated_at", "2021-01-15T00:00:00Z"}};
    if (i == 1) {
      issue["participants"] = Json::array({{{"id", 5}, {"username", "ann"}}});
      issue["notes"] = numbered(250, [](int n) { return Json{{"id", n}, {"body", "note"}}; });
      issue["resource_label_events"] = numbered(120, [](int n) { return Json{{"id", n}}; });
    }
    return issue;
  });
  Json branches = numbered(130, [](int i) {
    return Json{{"name", "b" + std::to_string(i)}, {"merged", false}, {"default", false},
                {"commit", {{"committed_date", "2021-04-27T07:18:37.000+00:00"}}}};
  });
  branches[0] = {{"name", "feat#1 x/y"}, {"merged", true}, {"default", true},
                 {"commit", {{"committed_date", "2020-01-01T00:00:00.000+00:00"}}}};
  Json commits = numbered(250, [](int i) {
    char date[32];
    std::snprintf(date, sizeof date, "2021-01-%02dT10:00:00.000+00:00", 1 + i % 28);
    Json commit = {{"id", "c" + std::to_string(i)}, {"committed_date", date}};
    if (i <= 3) commit["refs"] = {"feat#1 x/y"};
    return commit;
  });
  return {{"token", kToken},
          {"projects",
           {{{"id", 7},
             {"name", "alpha"},
             {"issues", issues},
             {"labels", numbered(45, [](int i) { return Json{{"id", i}}; })},
             {"members", numbered(3, [](int i) { return Json{{"id", i}}; })},
             {"events", numbered(41, [](int i) { return Json{{"id", i}}; })},
             {"milestones", {{{"id", 11}, {"issues_count", 4}}}},
             {"wikis", {{{"slug", "home"}}, {{"slug", "faq"}}}},
             {"merge_requests",
              {{{"iid", 1}, {"state", "merged"}, {"updated_at", "2021-02-01T00:00:00Z"}},
               {{"iid", 2}, {"state", "opened"}, {"updated_at", "2021-03-01T00:00:00Z"}},
               {{"iid", 3}, {"state", "merged"}, {"updated_at", "2021-03-05T00:00:00Z"}}}},
             {"branches", branches},
             {"commits", commits}},
            {{"id", 9}, {"name", "beta"}, {"wiki_enabled", false}}}},
          {"groups", {{{"id", 3}, {"name", "team"}, {"projects", {9, 7}}}}}};
}

class ApiConnectionServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quarvex-api-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    server_ = std::make_unique<FakeGitLab>(dataset());
    url_ = server_->base_url();
    write_tokens(Json::array({{{"url", url_}, {"token", kToken}}}));
    platform().http = std::make_shared<RetryingHttpClient>(
        std::make_shared<CurlHttpClient>(), RetryPolicy{},
        [this](std::chrono::milliseconds pause) { sleeps_.push_back(pause.count()); });
  }
  void TearDown() override {
    platform().http.reset();  // closes the kept-alive connection before the server stops
    server_.reset();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir_);
  }
  void write_tokens(const Json& entries) { std::ofstream(dir_ / "token_info.json") << entries.dump(); }
  ApiConnectionService& api_on_project(const std::string& id = "7") {
    auto& api = ApiConnectionService::get_instance();
    api.set_gitlab_url(url_);
    api.set_project_id(id);
    server_->clear_log();
    return api;
  }
  std::vector<std::string> targets() const { return server_->targets(); }

  fs::path dir_;
  std::unique_ptr<FakeGitLab> server_;
  std::string url_;
  std::vector<long long> sleeps_;
};

using test_support::error_of;

TEST(ApiConnectionServiceSetup, BuildsTheBaseUrlsFromServerAndProject) {
  // A folder without token_info.json.
  const fs::path dir = fs::temp_directory_path() / ("quarvex-api-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  fs::current_path(dir);
  ::testing::internal::CaptureStdout();
  auto& api = ApiConnectionService::get_instance();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GitLab API connection ready\n");
  EXPECT_EQ(&api, &ApiConnectionService::get_instance());
  EXPECT_EQ(api.header(), (Headers{{"Private-Token", ""}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(api.base_project_url(), "");

  const std::string s = "https://gitlab.example.com/";
  EXPECT_THAT(error_of([&] { api.set_gitlab_url(s); }), HasSubstr("token_info.json"));
  struct Step {
    std::function<void()> action;
    const char* project;
    const char* issues;
  };
  const Step steps[] = {
      {[&] { api.set_project_id("7"); }, "api/v4/projects/7", "api/v4/projects/7/issues/"},
      {[&] { api.set_project_id(std::int64_t{12}); }, "api/v4/projects/12",
       "api/v4/projects/12/issues/"},
      {[&] { api.set_project_id(std::int64_t{7}); }, "api/v4/projects/7", "api/v4/projects/7/issues/"},
  };
  // Switched before the failed token look-up: no project yet gives the empty id.
  EXPECT_EQ(api.base_project_url(), s + "api/v4/projects/");
  EXPECT_EQ(api.base_issue_url(), s + "api/v4/projects//issues/");
  EXPECT_EQ(api.base_groups_url(), s + "api/v4/groups/");
  for (const Step& step : steps) {
    step.action();
    EXPECT_EQ(api.base_project_url(), s + step.project);
    EXPECT_EQ(api.base_issue_url(), s + step.issues);
    EXPECT_EQ(api.base_groups_url(), s + "api/v4/groups/");
    EXPECT_EQ(api.current_project(), std::string(step.project).substr(16));
  }
  EXPECT_THROW({ ApiConnectionService second; }, SingletonError);
  EXPECT_EQ(error_of([] { ApiConnectionService third; }), "This is a singleton! Use getInstance()!");
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}

TEST_F(ApiConnectionServiceTest, EveryOperationSendsItsRequestsAndReadsTheAnswer) {
  auto& api = api_on_project();
  const std::string p = "/api/v4/projects/7";
  struct Case {
    const char* name;
    std::function<Json()> call;
    Json expected;
    std::vector<std::string> requests;
  };
  auto size = [](const Json& j) { return Json(j.size()); };
  const std::vector<Case> cases = {
      {"issue", [&] { return api.get_single_issue_info(3)["title"]; }, "issue 3", {p + "/issues/3"}},
      {"participants", [&] { return api.get_issue_participants(1)[0]["username"]; }, "ann",
       {p + "/issues/1/participants"}},
      {"issue ids", [&] { return Json(api.get_all_issue_ids()).back(); }, 25,
       {p + "/issues/?per_page=100"}},
      {"labels", [&] { return size(api.get_project_labels()); }, 45, {p + "/labels?per_page=100"}},
      {"members", [&] { return size(api.get_project_members()); }, 3, {p + "/members/all?per_page=100"}},
      {"milestones", [&] { return size(api.get_current_project_milestones()); }, 1,
       {p + "/milestones?per_page=100"}},
      {"milestone issues", [&] { return Json(api.get_number_of_issues_assigned_to_milestone(11)); },
       4, {p + "/milestones/11/issues"}},
      {"events", [&] { return size(api.get_events_of_current_project()); }, 41, {p + "/events?per_page=100"}},
      {"statistics", [&] { return api.get_current_project_issue_statistics(); },
       {{"all", 25}, {"closed", 10}, {"opened", 15}}, {p + "/issues_statistics"}},
      {"time-boxed statistics",
       [&] {
         return api.get_current_project_issue_timeboxed_statistics("2021-01-01T00:00:00.000+01:00",
                                                                   "2021-02-01T00:00:00Z");
       },
       {{"all", 25}, {"closed", 10}, {"opened", 15}},
       {p + "/issues_statistics?updated_after=2021-01-01T00%3A00%3A00.000%2B01%3A00"
            "&updated_before=2021-02-01T00%3A00%3A00Z"}},
      {"commit count", [&] { return Json(api.get_number_of_project_commits()); }, 250,
       {p + "/repository/commits"}},
      {"all commits", [&] { return size(api.get_all_current_project_commits()); }, 250,
       {p + "/repository/commits?per_page=100", p + "/repository/commits?page=2&per_page=100",
        p + "/repository/commits?page=3&per_page=100"}},
      {"counted commits",
       [&] {
         auto [total, commits] = api.get_counted_project_commits();
         return Json{total, commits.size()};
       },
       {250, 250},
       {p + "/repository/commits?per_page=100", p + "/repository/commits?page=2&per_page=100",
        p + "/repository/commits?page=3&per_page=100"}},
      {"time-boxed commits",
       [&] { return size(api.get_timeboxed_current_project_commits("2021-01-05", "2021-01-06T23:59:59+00:00")); },
       18,
       {p + "/repository/commits?per_page=100&since=2021-01-05&until=2021-01-06T23%3A59%3A59%2B00%3A00"}},
      // Commits without refs are on every branch; 3 are only on feat#1 (247 if it were missed).
      {"commits on a branch", [&] { return Json(api.get_commits_on_branch("feat%231 x/y")); }, 250,
       {p + "/repository/commits?ref_name=feat%231%20x%2Fy"}},
      {"time-boxed commits on a branch",
       [&] { return Json(api.get_timeboxed_commits_on_branch("feat%231 x/y", "2021-01-03", "2021-01-04")); },
       9, {p + "/repository/commits?ref_name=feat%231%20x%2Fy&since=2021-01-03&until=2021-01-04"}},
      {"merge requests", [&] { return Json(api.get_number_of_current_project_total_merge_requests()); },
       3, {p + "/merge_requests?state=all"}},
      {"merged", [&] { return Json(api.get_number_of_current_project_merged_merge_requests()); }, 2,
       {p + "/merge_requests?state=merged"}},
      {"time-boxed merge requests",
       [&] { return Json(api.get_number_of_current_project_timeboxed_merge_requests("2021-02-15", "2021-03-31")); },
       2, {p + "/merge_requests?state=all&updated_after=2021-02-15&updated_before=2021-03-31"}},
      {"time-boxed merged",
       [&] {
         return Json(api.get_number_of_current_project_timeboxed_merged_merge_requests("2021-02-15", "2021-03-31"));
       },
       1, {p + "/merge_requests?state=merged&updated_after=2021-02-15&updated_before=2021-03-31"}},
      {"wiki pages", [&] { return Json(api.get_number_of_wiki_pages()); }, 2, {p + "/wikis"}},
      {"group projects", [&] { return Json(api.get_all_project_ids_of_group("3")); }, {7, 9},
       {"/api/v4/groups/3/projects?pagination=keyset&order_by=id&sort=asc&per_page=100"}},
      {"issues with attributes", [&] { return size(api.get_issues_with_attributes("?state=closed")); },
       20, {p + "/issues/?state=closed"}},
      {"issue pages", [&] { return Json(api.get_number_of_issue_pages("?per_page=10")); }, 3,
       {p + "/issues/?per_page=10"}},
      {"pages", [&] { return Json(api.get_number_of_pages("/labels?per_page=100")); }, 1,
       {p + "/labels?per_page=100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clear_log();
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(targets(), c.requests);
  }
  for (const auto& request : server_->requests()) EXPECT_EQ(request.private_token, kToken);
}

TEST_F(ApiConnectionServiceTest, NamesAreAskedOfTheCurrentProject) {
  auto& api = api_on_project("7");
  EXPECT_EQ(api.get_current_project_name(), "alpha");
  EXPECT_EQ(api.get_project_name_of_project_id("9"), "alpha");
  api.set_project_id("9");
  EXPECT_EQ(api.get_project_name_of_project_id("7"), "beta");
  EXPECT_EQ(api.get_number_of_wiki_pages(), 0);  // wiki switched off: 403 with an object
  EXPECT_THAT(targets(), ElementsAre("/api/v4/projects/7", "/api/v4/projects/7",
                                     "/api/v4/projects/9", "/api/v4/projects/9/wikis"));
}

TEST_F(ApiConnectionServiceTest, NotesLabelEventsAndBranchesComeFromAllPages) {
  auto& api = api_on_project();
  const std::string i = "/api/v4/projects/7/issues/1/";
  Json notes = api.get_issue_notes(1);
  ASSERT_EQ(notes.size(), 250u);
  EXPECT_EQ(notes.front()["id"], 1);  // oldest first across the pages
  EXPECT_EQ(notes.back()["id"], 250);
  EXPECT_EQ(api.get_issue_label_events(1).size(), 120u);
  EXPECT_THAT(targets(), ElementsAre(i + "notes?per_page=100&sort=asc",
                                     i + "notes?sort=asc&page=2&per_page=100",
                                     i + "notes?sort=asc&page=3&per_page=100",
                                     i + "resource_label_events?per_page=100",
                                     i + "resource_label_events?page=2&per_page=100"));
  server_->clear_log();
  EXPECT_EQ(api.get_issue_notes(2), Json::array());  // no notes: one request
  EXPECT_EQ(targets().size(), 1u);

  server_->clear_log();
  std::vector<BranchModel> branches = api.get_branch_info_of_current_project();
  ASSERT_EQ(branches.size(), 130u);
  EXPECT_EQ(Json(branches.front()), Json(BranchModel(
      "feat%231 x/y", "2020-01-01T00:00:00.000+00:00", true, true, 250)));
  EXPECT_EQ(branches.back().name(), "b130");
  EXPECT_EQ(branches.back().commits(), 247);  // the 250 commits less the 3 only on feat#1
  auto sent = targets();
  EXPECT_EQ(sent[0], "/api/v4/projects/7/repository/branches?per_page=100");
  EXPECT_EQ(sent[1], "/api/v4/projects/7/repository/branches?page=2&per_page=100");
  EXPECT_EQ(sent[2], "/api/v4/projects/7/repository/commits?ref_name=feat%231%20x%2Fy");
  EXPECT_EQ(sent.size(), 2u + 130u);
}

TEST_F(ApiConnectionServiceTest, WithoutTotalsPagesFollowNextPageAndCountsAreCounted) {
  Json data = dataset();
  data["commits_without_totals"] = true;
  server_->set_dataset(data);
  auto& api = api_on_project();
  const std::string c = "/api/v4/projects/7/repository/commits";
  EXPECT_EQ(api.get_number_of_project_commits(), 250);
  EXPECT_THAT(targets(), ElementsAre(c, c + "?per_page=100", c + "?page=2&per_page=100",
                                     c + "?page=3&per_page=100"));
  server_->clear_log();
  EXPECT_EQ(api.get_all_current_project_commits().size(), 250u);
  EXPECT_THAT(targets(), ElementsAre(c + "?per_page=100", c + "?page=2&per_page=100",
                                     c + "?page=3&per_page=100"));
  server_->clear_log();
  EXPECT_EQ(api.get_counted_project_commits().total, 250);  // counted over the listing itself
  EXPECT_EQ(targets().size(), 3u);
  server_->clear_log();
  EXPECT_EQ(api.get_commits_on_branch("b7"), 247);
  EXPECT_THAT(targets(), ElementsAre(c + "?ref_name=b7", c + "?ref_name=b7&per_page=100",
                                     c + "?ref_name=b7&page=2&per_page=100",
                                     c + "?ref_name=b7&page=3&per_page=100"));
  // Without any count, the public page counter has nothing to read.
  EXPECT_THAT(error_of([&] { api.get_number_of_pages("/repository/commits"); }),
              AllOf(HasSubstr("X-Total-Pages"), HasSubstr(url_ + "api/v4/projects/7/repository/commits")));
}

// GitLab's keyset pages, and proxies that drop the X-* headers, leave only `Link` to lead on.
TEST_F(ApiConnectionServiceTest, ListingsFollowTheNextLinkWhenThePageHeadersAreGone) {
  Json data = dataset();
  Json& issues = data["projects"][0]["issues"];
  for (int i = 26; i <= 250; ++i) issues.push_back({{"iid", i}, {"updated_at", "2021-01-15T00:00:00Z"}});
  server_->set_dataset(data);
  server_->add_fault({.pattern = ".", .times = -1, .keep_answer = true,
                      .drop_headers = {"x-next-page", "x-prev-page", "x-page", "x-per-page", "x-total",
                                       "x-total-pages"}});
  auto& api = api_on_project();
  const std::string i = "/api/v4/projects/7/issues/";
  const auto listing = api.get_issue_listing();
  EXPECT_EQ(listing.size(), 250u);
  EXPECT_EQ(Json::parse(listing.back().object), issues.back());  // as listed, to be its record
  EXPECT_THAT(targets(), ElementsAre(i + "?per_page=100", i + "?page=2&per_page=100", i + "?page=3&per_page=100"));
  server_->clear_log();
  Json notes = api.get_issue_notes(1);
  ASSERT_EQ(notes.size(), 250u);
  EXPECT_EQ(notes.back()["id"], 250);
  EXPECT_EQ(targets().size(), 3u);
  for (const auto& request : server_->requests()) EXPECT_EQ(request.private_token, kToken);
}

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

// The user's own membership and the inherited one of a group above both come in members/all.
TEST_F(ApiConnectionServiceTest, MembersIncludeInheritedOnesOncePerUser) {
  auto member = [](int id, int level, const char* source) {
    return Json{{"id", id}, {"username", "u" + std::to_string(id)}, {"access_level", level},
                {"membership_state", "active"}, {"source", source}};
  };
  Json direct = Json::array();
  for (int id = 1; id <= 99; ++id) direct.push_back(member(id, 30, "project"));
  Json data = dataset();
  data["projects"][0]["members"] = direct;
  // On page 2: user 5 again with a higher level, user 6 again with the same one.
  data["projects"][0]["inherited_members"] = {member(5, 50, "group"), member(6, 30, "group"),
                                              member(200, 10, "group")};
  server_->set_dataset(data);
  auto& api = api_on_project();
  Json members = api.get_project_members();
  EXPECT_THAT(targets(), ElementsAre("/api/v4/projects/7/members/all?per_page=100",
                                     "/api/v4/projects/7/members/all?page=2&per_page=100"));
  ASSERT_EQ(members.size(), 100u);
  EXPECT_EQ(members[4], member(5, 50, "group"));
  EXPECT_EQ(members[5], member(6, 30, "project"));
  EXPECT_EQ(members[6], member(7, 30, "project"));
  EXPECT_EQ(members.back(), member(200, 10, "group"));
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

// A line break in the token would end the Private-Token header and add one of its own.
TEST_F(ApiConnectionServiceTest, ATokenWithALineBreakNeverReachesARequest) {
  write_tokens(Json::array({{{"url", url_}, {"token", "glpat-x\r\nX-Injected: 1"}}}));
  auto& api = ApiConnectionService::get_instance();
  EXPECT_THAT(error_of([&] { api.set_gitlab_url(url_); }),
              AllOf(HasSubstr("token_info.json"), HasSubstr(url_), HasSubstr("control character"),
                    Not(HasSubstr("glpat-x")), Not(HasSubstr("X-Injected"))));
  server_->clear_log();
  api.get_projects(url_);
  api.get_groups(url_);
  ASSERT_EQ(server_->requests().size(), 2u);
  for (const auto& request : server_->requests()) EXPECT_EQ(request.private_token, "") << request.target;
}

Json search_dataset() {
  auto project = [](int id, const std::string& name, const std::string& path, const char* active, bool member) {
    return Json{{"id", id}, {"name", name}, {"path_with_namespace", path}, {"last_activity_at", active},
                {"member", member}};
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
      {"beta", SearchScope::MyProjects, p + "search=beta&per_page=100&order_by=last_activity_at&membership=true", {2, 1}},
      {"beta", SearchScope::AllProjects, p + "search=beta&per_page=100&order_by=last_activity_at", {3, 2, 1}},
      {"Übersicht Beta", SearchScope::MyProjects,
       p + "search=%C3%9Cbersicht%20Beta&per_page=100&order_by=last_activity_at&membership=true", {2}},
      {"team/beta", SearchScope::AllProjects,
       p + "search=team%2Fbeta&per_page=100&search_namespaces=true&order_by=last_activity_at", {1}},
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
  server_->add_fault({.pattern = "search=app", .times = -1, .keep_answer = true,
                      .drop_headers = {"x-total", "x-total-pages"}});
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

TEST_F(ApiConnectionServiceTest, AFailedTokenLookUpEmptiesTheTokenAfterSwitching) {
  auto& api = api_on_project();
  const std::string other = "http://localhost:" + std::to_string(server_->port()) + "/";
  EXPECT_EQ(error_of([&] { api.set_gitlab_url(other); }), "No valid token found for GitLab Url: " + other);
  EXPECT_EQ(api.gl_home_url(), other);
  EXPECT_EQ(api.base_project_url(), other + "api/v4/projects/7");
  EXPECT_EQ(api.header().front().second, "");
  // The previous server's token is not sent to the new one.
  EXPECT_THAT(error_of([&] { api.get_single_issue_info(1); }),
              HasSubstr("GitLab at " + other + " asks for an access token (401 Unauthorized)"));
  EXPECT_EQ(server_->requests().back().private_token, "");

  api.set_token("wrong");
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { api.get_projects(other); }, [&] { api.get_issue_notes(1); },
           [&] { api.get_current_project_name(); }, [&] { api.get_project_labels(); },
           [&] { api.get_number_of_project_commits(); }}) {
    EXPECT_THAT(error_of(call), HasSubstr("GitLab at " + other + " refused the access token (401 Unauthorized)"));
  }
}

TEST_F(ApiConnectionServiceTest, RetriesThenAnswersAndNeverShowsTheToken) {
  auto& api = api_on_project();
  server_->add_fault({.pattern = "issues/1$", .status = 429, .retry_after = 2});
  server_->add_fault({.pattern = "issues/2$", .status = 503, .times = 2});
  EXPECT_EQ(api.get_single_issue_info(1)["iid"], 1);
  EXPECT_EQ(api.get_single_issue_info(2)["iid"], 2);
  EXPECT_EQ(sleeps_, (std::vector<long long>{2000, 500, 1000}));
  EXPECT_EQ(targets().size(), 5u);

  server_->add_fault({.pattern = "issues/3$", .status = 502, .body = "<html>bad gateway</html>", .times = -1});
  server_->clear_log();
  std::string message = error_of([&] { api.get_single_issue_info(3); });
  EXPECT_EQ(message, "GET api/v4/projects/7/issues/3 answered 502 Bad Gateway");
  EXPECT_EQ(targets().size(), 5u);  // bounded

  const std::string gone = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";
  platform().http.reset();
  server_.reset();
  platform().http = std::make_shared<RetryingHttpClient>(
      std::make_shared<CurlHttpClient>(), RetryPolicy{}, [](std::chrono::milliseconds) {});
  message = error_of([&] { api.get_current_project_name(); });
  EXPECT_THAT(message, AllOf(HasSubstr(gone + "api/v4/projects/7"), Not(HasSubstr(kToken))));
}

TEST_F(ApiConnectionServiceTest, ManyRequestsShareOneConnection) {
  auto& api = api_on_project();
  for (int i = 1; i <= 25; ++i) api.get_single_issue_info(i);
  api.get_project_labels();
  EXPECT_EQ(server_->requests().size(), 26u);
  EXPECT_EQ(server_->connection_count(), 1u);
}

// Answers that the fake server does not give: a page count of 0, a body that is not JSON.
struct CannedHttp : HttpClient {
  std::map<std::string, HttpResponse> answers;
  std::vector<std::string> asked;
  HttpResponse get(const std::string& url, const Headers&) override {
    asked.push_back(url);
    return answers.at(url);
  }
};

TEST(ApiConnectionServiceCanned, ZeroPagesMeanNoPageRequestAndBadBodiesFail) {
  auto canned = std::make_shared<CannedHttp>();
  platform().http = canned;
  auto& api = ApiConnectionService::get_instance();
  api.set_project_id("7");
  // No server yet: nothing is sent.
  EXPECT_EQ(error_of([&] { api.get_project_labels(); }), "Not connected to a GitLab server yet: connect to one first");
  EXPECT_TRUE(canned->asked.empty());
  const std::string s = "http://canned/";
  error_of([&] { api.set_gitlab_url(s); });  // no token file: the URLs are switched all the same
  canned->answers[s + "api/v4/projects/7/labels?per_page=100"] = {200, "[]", {{"X-TOTAL-PAGES", "0"}}};
  canned->answers[s + "api/v4/projects/7"] = {200, "<html>", {}};
  canned->answers[s + "api/v4/projects/7/issues_statistics"] = {200, R"({"counts": {}})", {}};
  EXPECT_EQ(api.get_project_labels(), Json::array());
  EXPECT_EQ(canned->asked, std::vector<std::string>{s + "api/v4/projects/7/labels?per_page=100"});
  EXPECT_THAT(error_of([&] { api.get_current_project_name(); }),
              AllOf(HasSubstr("not JSON"), HasSubstr("api/v4/projects/7")));
  EXPECT_THAT(error_of([&] { api.get_current_project_issue_statistics(); }), HasSubstr("statistics"));
  // A number beyond double range is no JSON we can hold either (it escaped as a library error).
  canned->answers[s + "api/v4/projects/7/issues/1"] = {200, R"({"iid": 1e999})", {}};
  EXPECT_THAT(error_of([&] { api.get_single_issue_info(1); }),
              AllOf(HasSubstr("not JSON"), HasSubstr("api/v4/projects/7/issues/1")));
  // Copying or writing a value recurses per level: a hostile depth is refused, as is the error
  // answer of a page count whose body only explains a missing header.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  canned->answers[s + "api/v4/projects/7/issues/2"] = {200, deep, {}};
  EXPECT_EQ(error_of([&] { api.get_single_issue_info(2); }),
            "the answer of " + s + "api/v4/projects/7/issues/2 nests deeper than 256 levels (HTTP status 200)");
  canned->answers[s + "api/v4/projects/7/members"] = {200, "{\"message\": " + deep + "}", {}};
  EXPECT_THAT(error_of([&] { api.get_number_of_pages("/members"); }),
              AllOf(HasSubstr("X-Total-Pages"), HasSubstr("api/v4/projects/7/members")));
  platform().http.reset();
}

// Answers by URL; a client that keeps asking is stopped rather than left to loop.
struct ScriptedHttp : HttpClient {
  std::function<HttpResponse(const std::string&)> answer;
  std::vector<std::string> asked;
  HttpResponse get(const std::string& url, const Headers&) override {
    asked.push_back(url);
    if (asked.size() > 1000) throw GitLabError("the client kept asking: " + url);
    return answer(url);
  }
};

// "…page=N…" of a URL, 1 for the first request.
long page_of(const std::string& url) {
  auto at = url.find("?page=");
  if (at == std::string::npos) at = url.find("&page=");
  return at == std::string::npos ? 1 : std::stol(url.substr(at + 6));
}

TEST(ApiConnectionServicePaging, ListingsEndAtTheFirstEmptyPageAndRefuseImpossiblePageNumbers) {
  struct Case {
    const char* what;
    std::function<HttpResponse(const std::string&)> answer;
    std::size_t requests;
    std::size_t items;   // when it succeeds
    const char* error;   // else a part of the message
  };
  auto page = [](long n, Headers headers) {
    return HttpResponse{200, n == 1 ? R"([{"id": 1}])" : "[]", std::move(headers)};
  };
  const Case cases[] = {
      {"a total no listing reaches", [&](const std::string& url) { return page(page_of(url), {{"X-Total-Pages", "999999999"}}); },
       1, 0, "X-Total-Pages: 999999999, more pages than any real listing has"},
      {"a 20-digit total", [&](const std::string& url) { return page(page_of(url), {{"X-Total-Pages", "99999999999999999999"}}); },
       1, 0, "X-Total-Pages: 99999999999999999999"},
      {"a total of 50 with empty pages after the first",
       [&](const std::string& url) { return page(page_of(url), {{"X-Total-Pages", "50"}}); }, 2, 1, nullptr},
      {"a next page that always says one more",
       [&](const std::string& url) {
         const long n = page_of(url);
         return page(n, {{"X-Page", std::to_string(n)}, {"X-Next-Page", std::to_string(n + 1)}});
       },
       2, 1, nullptr},
      {"a next page no listing reaches", [&](const std::string& url) { return page(page_of(url), {{"X-Next-Page", "100001"}}); },
       1, 0, "X-Next-Page: 100001"},
  };
  auto scripted = std::make_shared<ScriptedHttp>();
  platform().http = scripted;
  auto& api = ApiConnectionService::get_instance();
  error_of([&] { api.set_gitlab_url("http://scripted/"); });  // no token file: the URLs switch all the same
  api.set_project_id("7");
  for (const Case& c : cases) {
    scripted->asked.clear();
    scripted->answer = c.answer;
    if (c.error) {
      EXPECT_THAT(error_of([&] { api.get_project_labels(); }),
                  AllOf(HasSubstr("api/v4/projects/7/labels"), HasSubstr(c.error)))
          << c.what;
    } else {
      EXPECT_EQ(api.get_project_labels().size(), c.items) << c.what;
    }
    EXPECT_EQ(scripted->asked.size(), c.requests) << c.what;
  }
  // The same for a listing whose first request is its first page (notes, events, branches).
  scripted->asked.clear();
  scripted->answer = cases[3].answer;
  EXPECT_EQ(api.get_issue_notes(4).size(), 1u);
  EXPECT_EQ(scripted->asked.size(), 2u);
  scripted->asked.clear();
  scripted->answer = cases[0].answer;
  EXPECT_THAT(error_of([&] { api.get_issue_notes(4); }), HasSubstr("api/v4/projects/7/issues/4/notes"));
  platform().http.reset();
}

// Link headers in the shapes real servers sent: gitlab.com's offset pages ("Link", 2020), keyset
// pages ("link", lower case as current servers send names), the commits listing's lone
// rel="first"; and the links a listing must not follow.
TEST(ApiConnectionServicePaging, NextLinksAreFollowedAsGivenOnTheSameServerOnly) {
  const std::string s = "http://scripted/";
  const std::string first = s + "api/v4/projects/7/labels?per_page=100";
  const std::string offset_page_2 =
      s + "api/v4/projects/7/labels?id=7&page=2&per_page=100&with_counts=false";
  const std::string keyset_page_2 = s + "api/v4/projects/7/labels?id_after=1&order_by=id&pagination=keyset&per_page=100";
  auto link = [](const std::string& url, const char* rel) { return "<" + url + ">; rel=\"" + rel + "\""; };
  struct Case {
    const char* what;
    Headers first_headers;
    std::vector<std::string> asked;  // after the first request
    const char* error;               // a part of the message, when it fails
  };
  const Case cases[] = {
      {"offset pages", {{"Link", link(offset_page_2, "next") + ", " + link(first, "first")}}, {offset_page_2}, nullptr},
      {"keyset pages", {{"link", link(keyset_page_2, "next")}}, {keyset_page_2}, nullptr},
      {"several relations in one", {{"link", "<" + keyset_page_2 + ">; title=\"x, y\"; rel=\"last next\""}},
       {keyset_page_2}, nullptr},
      {"only a first link", {{"link", link(first, "first")}, {"x-next-page", ""}}, {}, nullptr},
      {"never past X-Total-Pages", {{"Link", link(offset_page_2, "next")}, {"X-Total-Pages", "1"}}, {}, nullptr},
      {"another host", {{"Link", link("https://elsewhere.example/api/v4/projects/7/labels?page=2", "next")}}, {},
       "gives its next page on another server: https://elsewhere.example/"},
      {"another port", {{"Link", link("http://scripted:8080/api/v4/projects/7/labels?page=2", "next")}}, {},
       "on another server"},
      {"another scheme", {{"Link", link("https://scripted/api/v4/projects/7/labels?page=2", "next")}}, {},
       "on another server"},
      {"a relative link", {{"Link", link("/api/v4/projects/7/labels?page=2", "next")}}, {}, "on another server"},
      {"the first page again", {{"Link", link(first, "next")}}, {}, "gives as its next page one asked before"},
  };
  auto scripted = std::make_shared<ScriptedHttp>();
  platform().http = scripted;
  auto& api = ApiConnectionService::get_instance();
  error_of([&] { api.set_gitlab_url(s); });  // no token file: the URLs switch all the same
  api.set_project_id("7");
  for (const Case& c : cases) {
    scripted->asked.clear();
    scripted->answer = [&](const std::string& url) {
      if (url == first) return HttpResponse{200, R"([{"id": 1, "name": "a"}])", c.first_headers};
      return HttpResponse{200, R"([{"id": 2, "name": "b"}])", {{"x-next-page", ""}}};
    };
    std::vector<std::string> expected = {first};
    expected.insert(expected.end(), c.asked.begin(), c.asked.end());
    if (c.error) {
      EXPECT_THAT(error_of([&] { api.get_project_labels(); }), AllOf(HasSubstr("the answer of " + first), HasSubstr(c.error)))
          << c.what;
    } else {
      EXPECT_EQ(api.get_project_labels().size(), 1 + c.asked.size()) << c.what;
    }
    EXPECT_EQ(scripted->asked, expected) << c.what;
  }
  platform().http.reset();
}

}  // namespace
}  // namespace quarvex
