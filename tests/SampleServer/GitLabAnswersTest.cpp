#include "Quarvex/SampleServer/GitLabAnswers.hpp"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

const Json kDataset = {
    {"token", "glpat-right"},
    {"projects",
     {{{"id", 7}, {"name", "alpha"}, {"issues", Json::array()}, {"labels", {{{"id", 1}}, {{"id", 2}}, {{"id", 3}}}}}}}};

ServedRequest request(std::string path, std::string token = "glpat-right",
                      std::vector<std::pair<std::string, std::string>> params = {}) {
  return {path, path, std::move(params), "127.0.0.1:9", std::move(token), 1, false};
}

std::string header(const ServedAnswer& answer, const std::string& name) {
  for (const auto& [key, value] : answer.headers) {
    if (key == name) return value;
  }
  return "(none)";
}

// What a client sees for routes, tokens and missing things: GitLab's statuses and bodies.
TEST(GitLabAnswers, AnswersRoutesTokensAndMissingThingsAsGitLabDoes) {
  struct Case {
    std::string path;
    std::string token;
    int status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/api/v4/projects/7/labels", "glpat-wrong", 401, R"({"message":"401 Unauthorized"})"},
      {"/api/v4/projects/7/labels", "", 401, R"({"message":"401 Unauthorized"})"},
      {"/api/v4/projects", "", 200, R"([{"id":7,"name":"alpha"}])"},
      {"/api/v4/projects/8", "glpat-right", 404, R"({"message":"404 Project Not Found"})"},
      {"/api/v4/projects/7/issues/3", "glpat-right", 404, R"({"message":"404 Issue Not Found"})"},
      {"/api/v4/projects/7/nothing", "glpat-right", 404, R"({"message":"404 Not found"})"},
      {"/elsewhere", "glpat-right", 404, R"({"error":"404 Not Found"})"},
  };
  for (const Case& c : cases) {
    ServedAnswer answer = gitlab_answer(kDataset, request(c.path, c.token));
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.body, c.body) << c.path;
  }
}

TEST(GitLabAnswers, PagesListsWithGitLabsHeaders) {
  ServedAnswer answer =
      gitlab_answer(kDataset, request("/api/v4/projects/7/labels", "glpat-right", {{"page", "2"}, {"per_page", "2"}}));
  EXPECT_EQ(answer.body, R"([{"id":3}])");
  EXPECT_EQ(header(answer, "x-total"), "3");
  EXPECT_EQ(header(answer, "x-total-pages"), "2");
  EXPECT_EQ(header(answer, "x-page"), "2");
  EXPECT_EQ(header(answer, "x-next-page"), "");
  EXPECT_EQ(header(answer, "x-prev-page"), "1");
  EXPECT_EQ(header(answer, "link"),
            "<http://127.0.0.1:9/api/v4/projects/7/labels?page=1&per_page=2>; rel=\"prev\", "
            "<http://127.0.0.1:9/api/v4/projects/7/labels?page=1&per_page=2>; rel=\"first\", "
            "<http://127.0.0.1:9/api/v4/projects/7/labels?page=2&per_page=2>; rel=\"last\"");
}

// Keyset pages carry only a link to the next page, which GitLab sends while there is one.
TEST(GitLabAnswers, PagesProjectListingsByKeysetAndNothingElse) {
  Json dataset = {{"token", "glpat-right"}, {"projects", Json::array()}};
  for (int id : {9, 3, 5}) dataset["projects"].push_back({{"id", id}});
  const std::vector<std::pair<std::string, std::string>> keyset = {
      {"order_by", "id"}, {"pagination", "keyset"}, {"per_page", "2"}, {"sort", "asc"}};
  ServedAnswer first = gitlab_answer(dataset, request("/api/v4/projects", "glpat-right", keyset));
  EXPECT_EQ(first.body, R"([{"id":3},{"id":5}])");
  EXPECT_EQ(first.headers, (std::vector<std::pair<std::string, std::string>>{
                               {"link",
                                "<http://127.0.0.1:9/api/v4/projects?order_by=id&pagination=keyset&sort=asc"
                                "&id_after=5&per_page=2>; rel=\"next\""}}));
  auto after = keyset;
  after.emplace_back("id_after", "5");
  ServedAnswer last = gitlab_answer(dataset, request("/api/v4/projects", "glpat-right", after));
  EXPECT_EQ(last.body, R"([{"id":9}])");
  EXPECT_TRUE(last.headers.empty());
  EXPECT_EQ(gitlab_answer(kDataset, request("/api/v4/projects/7/labels", "glpat-right", keyset)).status, 405);
}

TEST(GitLabAnswers, AnswersInheritedMembersAndRefusesTheIssuesOfATrackerThatIsOff) {
  const Json dataset = {{"token", "glpat-right"},
                        {"projects",
                         {{{"id", 7},
                           {"issues_enabled", false},
                           {"issues", {{{"iid", 1}}}},
                           {"members", {{{"id", 1}}}},
                           {"inherited_members", {{{"id", 2}}}}}}}};
  EXPECT_EQ(gitlab_answer(dataset, request("/api/v4/projects/7/members/all")).body, R"([{"id":1},{"id":2}])");
  EXPECT_EQ(gitlab_answer(dataset, request("/api/v4/projects/7/members")).body, R"([{"id":1}])");
  for (const char* path :
       {"/api/v4/projects/7/issues", "/api/v4/projects/7/issues/1", "/api/v4/projects/7/issues_statistics"}) {
    ServedAnswer refused = gitlab_answer(dataset, request(path));
    EXPECT_EQ(refused.status, 403) << path;
    EXPECT_EQ(refused.body, R"({"message":"403 Forbidden"})") << path;
  }
  EXPECT_EQ(gitlab_answer(dataset, request("/api/v4/projects/7")).body, R"({"id":7,"issues_enabled":false})");
}

// A time box's counts are of the issues updated (or created) within it.
TEST(GitLabAnswers, CountsIssueStatisticsOfTheIssuesTheTimeFiltersKeep) {
  const Json dataset = {
      {"token", "glpat-right"},
      {"projects",
       {{{"id", 7},
         {"issues",
          {{{"iid", 1}, {"state", "closed"}, {"created_at", "2026-01-02"}, {"updated_at", "2026-01-05"}},
           {{"iid", 2}, {"state", "opened"}, {"created_at", "2026-01-03"}, {"updated_at", "2026-02-10"}},
           {{"iid", 3}, {"state", "closed"}, {"created_at", "2026-02-01"}, {"updated_at", "2026-02-20"}}}}}}}};
  struct Case {
    std::vector<std::pair<std::string, std::string>> params;
    Json counts;
  };
  const std::vector<Case> cases = {
      {{}, {{"all", 3}, {"closed", 2}, {"opened", 1}}},
      {{{"updated_after", "2026-02-01"}}, {{"all", 2}, {"closed", 1}, {"opened", 1}}},
      {{{"updated_after", "2026-01-01"}, {"updated_before", "2026-01-31"}}, {{"all", 1}, {"closed", 1}, {"opened", 0}}},
      {{{"created_before", "2026-01-31"}}, {{"all", 2}, {"closed", 1}, {"opened", 1}}},
  };
  for (const Case& c : cases) {
    ServedAnswer answer =
        gitlab_answer(dataset, request("/api/v4/projects/7/issues_statistics", "glpat-right", c.params));
    EXPECT_EQ(Json::parse(answer.body)["statistics"]["counts"], c.counts) << Json(c.params).dump();
  }
}

}  // namespace
}  // namespace quarvex
