#pragma once
// A fake GitLab with one project of every kind of record, and the client pointed at it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"
#include "support/FakeGitLab.hpp"

namespace quarvex::test_support {

namespace fs = std::filesystem;

inline constexpr const char* kToken = "glpat-s3cret";

inline Json numbered(int count, const std::function<Json(int)>& make) {
  Json items = Json::array();
  for (int i = 1; i <= count; ++i) items.push_back(make(i));
  return items;
}

inline Json dataset() {
  Json issues = numbered(25, [](int i) {
    Json issue = {{"iid", i},
                  {"title", "issue " + std::to_string(i)},
                  {"state", i <= 10 ? "closed" : "opened"},
                  {"updated_at", "2021-01-15T00:00:00Z"}};
    if (i == 1) {
      issue["participants"] = Json::array({{{"id", 5}, {"username", "ann"}}});
      issue["notes"] = numbered(250, [](int n) { return Json{{"id", n}, {"body", "note"}}; });
      issue["resource_label_events"] = numbered(120, [](int n) { return Json{{"id", n}}; });
    }
    return issue;
  });
  Json branches = numbered(130, [](int i) {
    return Json{{"name", "b" + std::to_string(i)},
                {"merged", false},
                {"default", false},
                {"commit", {{"committed_date", "2021-04-27T07:18:37.000+00:00"}}}};
  });
  branches[0] = {{"name", "feat#1 x/y"},
                 {"merged", true},
                 {"default", true},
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
             {"labels", numbered(45,
                                 [](int i) {
                                   return Json{{"id", i}};
                                 })},
             {"members", numbered(3,
                                  [](int i) {
                                    return Json{{"id", i}};
                                  })},
             {"events", numbered(41,
                                 [](int i) {
                                   return Json{{"id", i}};
                                 })},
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

}  // namespace quarvex::test_support
