#include "Quarvex/SampleServer/GitLabAnswers.hpp"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

const Json kDataset = {
    {"token", "glpat-right"},
    {"projects", {{{"id", 7}, {"name", "alpha"}, {"issues", Json::array()}, {"labels", {{{"id", 1}}, {{"id", 2}}, {{"id", 3}}}}}}}};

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
  ServedAnswer answer = gitlab_answer(kDataset, request("/api/v4/projects/7/labels", "glpat-right", {{"page", "2"}, {"per_page", "2"}}));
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

}  // namespace
}  // namespace quarvex
