#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "ConnectionServices/ApiConnectionFixture.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/ErrorText.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::ApiConnectionServiceTest;
using test_support::dataset;
using test_support::error_of;
using test_support::kToken;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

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
      {[&] { api.set_project_id(std::int64_t{12}); }, "api/v4/projects/12", "api/v4/projects/12/issues/"},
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
      {"participants",
       [&] { return api.get_issue_participants(1)[0]["username"]; },
       "ann",
       {p + "/issues/1/participants"}},
      {"issue ids", [&] { return Json(api.get_all_issue_ids()).back(); }, 25, {p + "/issues/?per_page=100"}},
      {"labels", [&] { return size(api.get_project_labels()); }, 45, {p + "/labels?per_page=100"}},
      {"members", [&] { return size(api.get_project_members()); }, 3, {p + "/members/all?per_page=100"}},
      {"milestones", [&] { return size(api.get_current_project_milestones()); }, 1, {p + "/milestones?per_page=100"}},
      {"milestone issues",
       [&] { return Json(api.get_number_of_issues_assigned_to_milestone(11)); },
       4,
       {p + "/milestones/11/issues"}},
      {"events", [&] { return size(api.get_events_of_current_project()); }, 41, {p + "/events?per_page=100"}},
      {"statistics",
       [&] { return api.get_current_project_issue_statistics(); },
       {{"all", 25}, {"closed", 10}, {"opened", 15}},
       {p + "/issues_statistics"}},
      {"time-boxed statistics",
       [&] {
         return api.get_current_project_issue_timeboxed_statistics("2021-01-01T00:00:00.000+01:00",
                                                                   "2021-02-01T00:00:00Z");
       },
       {{"all", 25}, {"closed", 10}, {"opened", 15}},
       {p + "/issues_statistics?updated_after=2021-01-01T00%3A00%3A00.000%2B01%3A00"
            "&updated_before=2021-02-01T00%3A00%3A00Z"}},
      {"commit count", [&] { return Json(api.get_number_of_project_commits()); }, 250, {p + "/repository/commits"}},
      {"all commits",
       [&] { return size(api.get_all_current_project_commits()); },
       250,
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
      {"commits on a branch",
       [&] { return Json(api.get_commits_on_branch("feat%231 x/y")); },
       250,
       {p + "/repository/commits?ref_name=feat%231%20x%2Fy"}},
      {"time-boxed commits on a branch",
       [&] { return Json(api.get_timeboxed_commits_on_branch("feat%231 x/y", "2021-01-03", "2021-01-04")); },
       9,
       {p + "/repository/commits?ref_name=feat%231%20x%2Fy&since=2021-01-03&until=2021-01-04"}},
      {"merge requests",
       [&] { return Json(api.get_number_of_current_project_total_merge_requests()); },
       3,
       {p + "/merge_requests?state=all"}},
      {"merged",
       [&] { return Json(api.get_number_of_current_project_merged_merge_requests()); },
       2,
       {p + "/merge_requests?state=merged"}},
      {"time-boxed merge requests",
       [&] { return Json(api.get_number_of_current_project_timeboxed_merge_requests("2021-02-15", "2021-03-31")); },
       2,
       {p + "/merge_requests?state=all&updated_after=2021-02-15&updated_before=2021-03-31"}},
      {"time-boxed merged",
       [&] {
         return Json(api.get_number_of_current_project_timeboxed_merged_merge_requests("2021-02-15", "2021-03-31"));
       },
       1,
       {p + "/merge_requests?state=merged&updated_after=2021-02-15&updated_before=2021-03-31"}},
      {"wiki pages", [&] { return Json(api.get_number_of_wiki_pages()); }, 2, {p + "/wikis"}},
      {"group projects",
       [&] { return Json(api.get_all_project_ids_of_group("3")); },
       {7, 9},
       {"/api/v4/groups/3/projects?pagination=keyset&order_by=id&sort=asc&per_page=100"}},
      {"issues with attributes",
       [&] { return size(api.get_issues_with_attributes("?state=closed")); },
       20,
       {p + "/issues/?state=closed"}},
      {"issue pages",
       [&] { return Json(api.get_number_of_issue_pages("?per_page=10")); },
       3,
       {p + "/issues/?per_page=10"}},
      {"pages", [&] { return Json(api.get_number_of_pages("/labels?per_page=100")); }, 1, {p + "/labels?per_page=100"}},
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
  EXPECT_THAT(targets(), ElementsAre("/api/v4/projects/7", "/api/v4/projects/7", "/api/v4/projects/9",
                                     "/api/v4/projects/9/wikis"));
}

TEST_F(ApiConnectionServiceTest, NotesLabelEventsAndBranchesComeFromAllPages) {
  auto& api = api_on_project();
  const std::string i = "/api/v4/projects/7/issues/1/";
  Json notes = api.get_issue_notes(1);
  ASSERT_EQ(notes.size(), 250u);
  EXPECT_EQ(notes.front()["id"], 1);  // oldest first across the pages
  EXPECT_EQ(notes.back()["id"], 250);
  EXPECT_EQ(api.get_issue_label_events(1).size(), 120u);
  EXPECT_THAT(targets(), ElementsAre(i + "notes?per_page=100&sort=asc", i + "notes?sort=asc&page=2&per_page=100",
                                     i + "notes?sort=asc&page=3&per_page=100", i + "resource_label_events?per_page=100",
                                     i + "resource_label_events?page=2&per_page=100"));
  server_->clear_log();
  EXPECT_EQ(api.get_issue_notes(2), Json::array());  // no notes: one request
  EXPECT_EQ(targets().size(), 1u);

  server_->clear_log();
  std::vector<BranchModel> branches = api.get_branch_info_of_current_project();
  ASSERT_EQ(branches.size(), 130u);
  EXPECT_EQ(Json(branches.front()),
            Json(BranchModel("feat%231 x/y", "2020-01-01T00:00:00.000+00:00", true, true, 250)));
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
  EXPECT_THAT(targets(), ElementsAre(c, c + "?per_page=100", c + "?page=2&per_page=100", c + "?page=3&per_page=100"));
  server_->clear_log();
  EXPECT_EQ(api.get_all_current_project_commits().size(), 250u);
  EXPECT_THAT(targets(), ElementsAre(c + "?per_page=100", c + "?page=2&per_page=100", c + "?page=3&per_page=100"));
  server_->clear_log();
  EXPECT_EQ(api.get_counted_project_commits().total, 250);  // counted over the listing itself
  EXPECT_EQ(targets().size(), 3u);
  server_->clear_log();
  EXPECT_EQ(api.get_commits_on_branch("b7"), 247);
  EXPECT_THAT(targets(), ElementsAre(c + "?ref_name=b7", c + "?ref_name=b7&per_page=100",
                                     c + "?ref_name=b7&page=2&per_page=100", c + "?ref_name=b7&page=3&per_page=100"));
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
  server_->add_fault(
      {.pattern = ".",
       .times = -1,
       .keep_answer = true,
       .drop_headers = {"x-next-page", "x-prev-page", "x-page", "x-per-page", "x-total", "x-total-pages"}});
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

// The user's own membership and the inherited one of a group above both come in members/all.
TEST_F(ApiConnectionServiceTest, MembersIncludeInheritedOnesOncePerUser) {
  auto member = [](int id, int level, const char* source) {
    return Json{{"id", id},
                {"username", "u" + std::to_string(id)},
                {"access_level", level},
                {"membership_state", "active"},
                {"source", source}};
  };
  Json direct = Json::array();
  for (int id = 1; id <= 99; ++id) direct.push_back(member(id, 30, "project"));
  Json data = dataset();
  data["projects"][0]["members"] = direct;
  // On page 2: user 5 again with a higher level, user 6 again with the same one.
  data["projects"][0]["inherited_members"] = {member(5, 50, "group"), member(6, 30, "group"), member(200, 10, "group")};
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
           [&] { api.get_projects(other); }, [&] { api.get_issue_notes(1); }, [&] { api.get_current_project_name(); },
           [&] { api.get_project_labels(); }, [&] { api.get_number_of_project_commits(); }}) {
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
  platform().http = std::make_shared<RetryingHttpClient>(std::make_shared<CurlHttpClient>(), RetryPolicy{},
                                                         [](std::chrono::milliseconds) {});
  message = error_of([&] { api.get_current_project_name(); });
  EXPECT_THAT(message, AllOf(HasSubstr(gone + "api/v4/projects/7"), Not(HasSubstr(kToken))));
}

// A server that takes connections and never answers: the kernel accepts them for it.
class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  int port_ = 0;
};

// The user waits for the check: it gives up after its own short timeout, once, where mining's
// client would retry each stalled request for minutes; and it is not queued behind a mining run.
TEST_F(ApiConnectionServiceTest, AConnectionCheckOfASilentServerGivesUpAfterItsTimeout) {
  SilentServer silent;
  write_tokens(Json::array({{{"url", url_}, {"token", kToken}}, {{"url", silent.url()}, {"token", "glpat-silent"}}}));
  const auto usual = platform().check_timeout;
  platform().check_timeout = std::chrono::seconds(1);
  const auto started = std::chrono::steady_clock::now();
  Json status = ApiConnectionService::get_instance().test_connection(silent.url());
  const auto took = std::chrono::steady_clock::now() - started;
  platform().check_timeout = usual;
  EXPECT_EQ(status["ok"], false);
  EXPECT_THAT(status["error"].get<std::string>(), HasSubstr("Cannot reach the server 127.0.0.1:"));
  EXPECT_LT(took, std::chrono::seconds(20));  // mining's client waits 60 s for each of 5 attempts
  EXPECT_TRUE(make_command_registry().runs_beside_queue("test_connection"));

  // The check still works against a server that answers.
  EXPECT_EQ(ApiConnectionService::get_instance().test_connection(url_)["ok"], true);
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

}  // namespace
}  // namespace quarvex
