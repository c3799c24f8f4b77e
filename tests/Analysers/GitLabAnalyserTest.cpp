#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/BranchFigures.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using test_support::FakeGitLab;
using ::testing::HasSubstr;

const Json kFeb = {{"fromVal", "2024-02-01T00:00:00.000+01:00"}, {"toVal", "2024-02-29T23:59:59.999+01:00"}};
const Json kMar = {{"fromVal", "2024-03-01T00:00:00.000Z"}, {"toVal", "2024-03-31T23:59:59.999Z"}};

// The checked forms that the command registry's readers hand the analyser.
TimeBox checked_box(const Json& box) { return time_boxes_argument(Json::array({box}), "times").at(0); }
std::vector<TimeBox> checked_boxes(const Json& boxes) { return time_boxes_argument(boxes, "times"); }
std::vector<ProjectRef> checked_projects(const Json& infos) { return project_refs_argument(infos, "project_infos"); }

Json server_project(int id, const std::string& name) {
  return {{"id", id},
          {"name", name},
          {"members", Json::array({{{"id", 1}, {"username", "ann"}, {"name", "Ann A"}}})},
          {"branches", Json::array({{{"name", "main"},
                                     {"default", true},
                                     {"merged", false},
                                     {"commit", {{"committed_date", "2024-03-01T00:00:00.000+00:00"}}}}})},
          {"commits", Json::array({{{"id", "c1"},
                                    {"committed_date", "2024-02-05T10:00:00.000+00:00"},
                                    {"author_name", "live-feb"},
                                    {"refs", {"main"}}},
                                   {{"id", "c2"},
                                    {"committed_date", "2024-03-05T10:00:00.000+00:00"},
                                    {"author_name", "live-mar"},
                                    {"refs", {"main"}}},
                                   {{"id", "c3"},
                                    {"committed_date", "2024-03-06T10:00:00.000+00:00"},
                                    {"author_name", "live-mar"},
                                    {"refs", {"main"}}}})},
          {"merge_requests", Json::array({{{"iid", 1}, {"state", "merged"}, {"updated_at", "2024-02-10T00:00:00Z"}},
                                          {{"iid", 2}, {"state", "opened"}, {"updated_at", "2024-03-10T00:00:00Z"}}})},
          {"issues_statistics", {{"statistics", {{"counts", {{"all", 9}, {"closed", 5}, {"opened", 4}}}}}}}};
}

// Issue 1 changed in February, issue 2 in March; stored commits by "stored".
Json stored_log() {
  Json log =
      event_log(Json::array({issue({{"_iid", 1},
                                    {"_update_time", "2024-02-10 00:00:00.000"},
                                    {"_participants", Json::array({"Ann A"})},
                                    {"_description", "feb"}},
                                   {note("commented on", "2024-02-10 00:00:00.000", "@ann")}),
                             issue({{"_iid", 2},
                                    {"_update_time", "2024-03-10 00:00:00.000"},
                                    {"_closing_time", "2024-01-01 00:01:00.000"}})}),
                Json::array({event("opened", "Issue", "Ann A", nullptr, nullptr, nullptr, "2024-02-10T00:00:00.000Z"),
                             event("pushed to", nullptr, "Ann A", nullptr, "main", 2, "2024-03-10T00:00:00.000Z")}),
                Json::array({milestone("active", nullptr, nullptr, 2, "2024-03-02T00:00:00.000Z")}),
                Json::array({branch("main", 3, "2024-03-01T00:00:00.000Z", true)}));
  log["_project_commits"] = Json::array({{{"author_name", "stored"}}});
  return log;
}

class GitLabAnalyserDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("AnalysisResults/Event_Logs/json");
    server_ = std::make_unique<FakeGitLab>(dataset("tok-a"));
    write_tokens({{server_->base_url(), "tok-a"}});
    platform().http = std::make_shared<CurlHttpClient>();
    write_log("alpha", 7, stored_log());
    write_log("be/ta", 8, event_log(Json::array()));
    RepoCheckoutHelper::get_instance().set_branch_analysis_type("most");
    ApiConnectionService::get_instance().set_gitlab_url(server_->base_url());
  }
  void TearDown() override {
    platform().http.reset();
    server_.reset();
    second_.reset();
  }
  static Json dataset(const std::string& token) {
    return {{"token", token},
            {"projects", Json::array({server_project(7, "alpha"), server_project(8, "be/ta")})},
            {"groups", Json::array({{{"id", 3}, {"name", "team"}, {"projects", {7, 8}}},
                                    {{"id", 4}, {"name", "none"}, {"projects", Json::array()}}})}};
  }
  static void write_tokens(const std::vector<std::pair<std::string, std::string>>& entries) {
    Json tokens = Json::array();
    for (const auto& [url, token] : entries) tokens.push_back({{"url", url}, {"token", token}});
    std::ofstream("token_info.json") << tokens.dump();
  }
  static void write_log(const std::string& name, int id, const Json& log) {
    std::string safe = name;
    for (char& c : safe) c = c == '/' ? '_' : c;
    std::ofstream("AnalysisResults/Event_Logs/json/Event_Logs_" + safe + "_" + std::to_string(id) + ".json")
        << log.dump(4);
  }

  TempDir dir_{TempDir::Enter::yes};
  std::unique_ptr<FakeGitLab> server_;
  std::unique_ptr<FakeGitLab> second_;
};

TEST_F(GitLabAnalyserDriver, WholeHistoryTakesStoredFiguresAndCountsTheChosenBranchLive) {
  GitLabAnalyser analyser;
  auto [raw, chart] = analyser.get_project_statistics(7);
  std::vector<std::string> keys;
  for (const auto& item : raw.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"_general_project_info", "_project_time_infos", "_used_features",
                                            "_milestones", "_milestone_statistics"}));
  const Json& general = raw["_general_project_info"];
  EXPECT_EQ(general["_project_name"], "alpha");
  EXPECT_EQ(general["_total_issues"], 2);  // stored counts
  EXPECT_EQ(general["_members"], stored_log()["_members"]);
  EXPECT_EQ(general["_statistic_pushed_commit"][0]["name"], "stored");
  EXPECT_EQ(general["_statistic_assignment_mentioned"][0]["name"], "Ann A");
  EXPECT_EQ(general["_user_branch_commit_stat"].dump(),
            R"([{"user":"Ann A","branches":[{"branch_name":"main","commits":2}]}])");
  EXPECT_EQ(raw["_used_features"]["_total_commits"], 3);  // live, on "main"
  EXPECT_EQ(raw["_used_features"]["_merge_requests"], 4);
  EXPECT_EQ(raw["_used_features"]["_labels"], 3);
  EXPECT_EQ(raw["_project_time_infos"]["_median_closing_time"], "1.0 minute(s)");
  EXPECT_EQ(raw["_milestone_statistics"]["_median_assigned_issues"], 2);
  EXPECT_EQ(chart["_issue_chart_data"].dump(), R"([{"name":"Open","value":2},{"name":"Closed","value":0}])");
  EXPECT_EQ(RepoCheckoutHelper::get_instance().get_selected_branch_name(), "main");
}

TEST_F(GitLabAnalyserDriver, TimeBoxTakesLiveFiguresAndCutsTheStoredLists) {
  GitLabAnalyser analyser;
  auto [raw, chart] = analyser.get_time_boxed_project_statistics(7, checked_box(kFeb));
  const Json& general = raw["_general_project_info"];
  EXPECT_EQ(general["_total_issues"], 9);  // live counts
  EXPECT_EQ(general["_statistic_pushed_commit"].dump(),
            R"([{"name":"live-feb","series":[{"name":"committed","value":1}]}])");
  EXPECT_EQ(general["_user_participation"].dump(), R"([{"name":"Ann A","value":1}])");
  EXPECT_EQ(general["_user_branch_commit_stat"], Json::array());  // the push was in March
  EXPECT_EQ(raw["_milestones"], Json::array());
  EXPECT_EQ(raw["_used_features"]["_total_commits"], 1);
  EXPECT_EQ(raw["_used_features"]["_merge_requests"], 1);
  EXPECT_EQ(raw["_used_features"]["_merge_requests_merged"], 1);

  auto [march, march_chart] = analyser.get_time_boxed_project_statistics(7, checked_box(kMar));
  EXPECT_EQ(march["_general_project_info"]["_statistic_pushed_commit"][0]["series"][0]["value"], 2);
  EXPECT_EQ(march["_milestones"].size(), 1u);
  EXPECT_EQ(march["_used_features"]["_total_commits"], 2);
}

TEST_F(GitLabAnalyserDriver, ABoxOrAProjectWithoutIssuesGivesTheEmptyForm) {
  GitLabAnalyser analyser;
  const Json empty_box = {{"fromVal", "2023-01-01T00:00:00.000Z"}, {"toVal", "2023-01-31T00:00:00.000Z"}};
  auto [box_raw, box_chart] = analyser.get_time_boxed_project_statistics(7, checked_box(empty_box));
  auto [project_raw, project_chart] = analyser.get_project_statistics(8);
  for (const auto& [raw, name] : {std::pair{box_raw, "alpha"}, std::pair{project_raw, "be/ta"}}) {
    EXPECT_EQ(raw["_general_project_info"], Json(GeneralProjectStatistic(name)));
    EXPECT_EQ(raw["_project_time_infos"], Json(ProjectTimeStatistic(name)));
    EXPECT_EQ(raw["_used_features"], Json(ProjectFeatureStatistic(name)));
    EXPECT_TRUE(raw["_milestone_statistics"].is_null());
  }
  EXPECT_EQ(box_chart, project_chart);
  EXPECT_EQ(box_chart["_participation_stats_data"], 0);
}

TEST_F(GitLabAnalyserDriver, GroupPayloadsNestPerTimeBoxThenPerProject) {
  GitLabAnalyser analyser;
  auto [raw, chart] = analyser.group_analysis(3);
  ASSERT_EQ(raw.size(), 1u);
  ASSERT_EQ(raw[0].size(), 2u);
  EXPECT_EQ(raw[0][0]["_general_project_info"]["_project_name"], "alpha");
  EXPECT_EQ(raw[0][1]["_general_project_info"]["_project_name"], "be/ta");
  EXPECT_EQ(chart[0].size(), 2u);
  EXPECT_EQ(chart[0][0]["_issue_chart_data"][0]["value"], 2);

  auto [boxed, boxed_chart] = analyser.time_boxed_group_analysis(3, checked_boxes(Json::array({kFeb, kMar})));
  ASSERT_EQ(boxed.size(), 2u);
  ASSERT_EQ(boxed[1].size(), 2u);
  EXPECT_EQ(boxed[0][0]["_used_features"]["_total_commits"], 1);
  EXPECT_EQ(boxed[1][0]["_used_features"]["_total_commits"], 2);
  EXPECT_EQ(boxed[1][1]["_general_project_info"]["_project_name"], "be/ta");
  EXPECT_EQ(boxed_chart[1].size(), 2u);

  server_->clear_log();
  auto [none, none_chart] = analyser.time_boxed_group_analysis(3, checked_boxes(Json::array()));
  EXPECT_EQ(none, Json::array());
  EXPECT_EQ(none_chart, Json::array());
  EXPECT_THAT(server_->targets().front(), HasSubstr("groups/3/projects"));

  auto [lonely, lonely_chart] = analyser.group_analysis(4);
  EXPECT_EQ(lonely.dump(), "[[]]");
  EXPECT_EQ(lonely_chart.dump(), "[[]]");
}

TEST_F(GitLabAnalyserDriver, IndividualProjectsUseEachServersTokenAndStayOnTheLast) {
  second_ = std::make_unique<FakeGitLab>(dataset("tok-b"));
  write_tokens({{server_->base_url(), "tok-a"}, {second_->base_url(), "tok-b"}});
  GitLabAnalyser analyser;
  Json infos = Json::array(
      {{{"url", server_->base_url()}, {"projectId", 7}}, {{"url", second_->base_url()}, {"projectId", "8"}}});
  auto [raw, chart] = analyser.individual_projects_analysis(checked_projects(infos));
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0][0]["_general_project_info"]["_project_name"], "alpha");
  EXPECT_EQ(raw[0][1]["_general_project_info"]["_project_name"], "be/ta");
  auto& api = ApiConnectionService::get_instance();
  EXPECT_EQ(api.gl_home_url(), second_->base_url());
  EXPECT_FALSE(second_->requests().empty());
  for (const auto& request : second_->requests()) EXPECT_EQ(request.private_token, "tok-b");

  auto [boxed, boxed_chart] = analyser.time_boxed_individual_projects_analysis(
      checked_projects(infos), checked_boxes(Json::array({kFeb, kMar})));
  ASSERT_EQ(boxed.size(), 2u);
  EXPECT_EQ(boxed[1].size(), 2u);
  EXPECT_EQ(boxed[0][0]["_general_project_info"]["_total_issues"], 9);
}

TEST_F(GitLabAnalyserDriver, FlowAnalysisPerProjectBoxGroupAndList) {
  GitLabAnalyser analyser;
  const Json whole = analyser.flow_analysis(7, FlowWorkflow{}, {});
  EXPECT_EQ(whole["project_name"], "alpha");
  EXPECT_EQ(whole["stages"], Json::parse(R"(["Open","Closed"])"));
  ASSERT_EQ(whole["periods"].size(), 1u);
  EXPECT_TRUE(whole["periods"][0]["from"].is_null());
  // Issue 2 was closed a minute after its creation; issue 1 is still open.
  EXPECT_EQ(whole["periods"][0]["cycle_times"]["lead"]["n"], 1);
  EXPECT_EQ(whole["periods"][0]["ageing"]["issues"].size(), 1u);

  const Json boxed = analyser.flow_analysis(7, FlowWorkflow{}, checked_boxes(Json::array({kFeb, kMar})));
  ASSERT_EQ(boxed["periods"].size(), 2u);
  EXPECT_EQ(boxed["periods"][0]["from"], "2024-02-01");
  EXPECT_EQ(boxed["periods"][1]["to"], "2024-03-31");
  // The log was mined on 1 January: its boxes have no days to tell of.
  EXPECT_TRUE(boxed["periods"][1]["days"].empty());

  const Json group = analyser.group_flow_analysis(3, FlowWorkflow{}, {});
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[1]["project_name"], "be/ta");
  EXPECT_TRUE(group[1]["periods"][0]["cumulative_flow"][0]["counts"].empty() ||
              group[1]["periods"][0]["cumulative_flow"][0]["counts"][0] == 0);

  const Json infos = Json::array({{{"url", server_->base_url()}, {"projectId", 8}}});
  EXPECT_EQ(analyser.individual_projects_flow_analysis(checked_projects(infos), FlowWorkflow{}, {})[0]["project_id"],
            8);
  fs::remove("AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json");
  EXPECT_THAT(error_of([&] { analyser.flow_analysis(7, FlowWorkflow{}, {}); }),
              HasSubstr("has not been mined yet: mine it first, then analyse how its work flows"));
}

TEST_F(GitLabAnalyserDriver, CourseTeamsOfAGroupWithItsSubgroupsAndOfAList) {
  Json data = dataset("tok-a");
  data["projects"].push_back(server_project(9, "gamma"));
  data["groups"].push_back({{"id", 5}, {"name", "sub"}, {"parent_id", 3}, {"projects", {9}}});
  server_->set_dataset(data);
  write_log("gamma", 9, event_log(Json::array()));
  GitLabAnalyser analyser;
  const std::vector<CourseTeam> teams = analyser.group_course_teams(3);
  ASSERT_EQ(teams.size(), 3u);
  EXPECT_EQ(teams[0].name, "alpha");
  EXPECT_EQ(teams[0].issues.size(), 2u);
  EXPECT_TRUE(teams[0].commits.empty());  // the stored commit has no date to place it by
  EXPECT_EQ(teams[0].members, std::vector<std::string>{"Ann"});
  EXPECT_EQ(teams[2].name, "gamma");

  const Json infos = Json::array({{{"url", server_->base_url()}, {"projectId", 8}}});
  EXPECT_EQ(analyser.individual_projects_course_teams(checked_projects(infos))[0].name, "be/ta");
  fs::remove("AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json");
  EXPECT_THAT(error_of([&] { analyser.course_team(7); }),
              HasSubstr("has not been mined yet: mine it first, then analyse the course"));
}

// The milestones of each chosen project come from its event log, whatever the analysis shows.
TEST_F(GitLabAnalyserDriver, MilestonesPerProjectGroupAndListFromTheEventLogs) {
  Json dated = stored_log();
  dated["_milestone_statistics"] = Json::array({milestone("active", "2024-02-01", "2024-02-29", 1), Json::object()});
  write_log("alpha", 7, dated);
  GitLabAnalyser analyser;
  EXPECT_EQ(analyser.milestones(7), Json::parse(R"({"project_id": 7, "project_name": "alpha", "milestones": [
    {"_title": "m", "_start_date": "2024-02-01", "_due_date": "2024-02-29"},
    {"_title": null, "_start_date": null, "_due_date": null}]})"));
  const Json group = analyser.group_milestones(3);
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0]["milestones"].size(), 2u);
  EXPECT_EQ(group[1]["project_name"], "be/ta");
  EXPECT_EQ(group[1]["milestones"], Json::array());
  const Json infos = Json::array({{{"url", server_->base_url()}, {"projectId", 7}}});
  EXPECT_EQ(analyser.individual_projects_milestones(checked_projects(infos))[0]["milestones"], group[0]["milestones"]);

  Json elsewhere = dated;
  elsewhere["_gitlab_url"] = "https://gitlab.other.example/";
  write_log("alpha", 7, elsewhere);
  EXPECT_THAT(error_of([&] { analyser.milestones(7); }), HasSubstr("was mined from https://gitlab.other.example/"));
  fs::remove("AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json");
  EXPECT_THAT(error_of([&] { analyser.milestones(7); }),
              HasSubstr("has not been mined yet: mine it first, then take its milestones"));
}

TEST(GitLabAnalyserBranch, TheBranchToAnalyseFollowsTheChosenType) {
  auto& checkout = RepoCheckoutHelper::get_instance();
  const Json branches = tied_branches();
  struct Case {
    const char* type;
    std::optional<std::string> selected;
  };
  const Case cases[] = {{"most", "b"}, {"latest", "e"}, {"default", "d"}, {"other", "d"}};
  for (const auto& c : cases) {
    checkout.set_branch_analysis_type(c.type);
    GitLabAnalyser::select_branch_to_analyse(branch_figures::branch_analysis(branches), checkout);
    EXPECT_EQ(checkout.get_selected_branch_name(), c.selected) << c.type;
  }

  checkout.set_branch_analysis_type("most");
  GitLabAnalyser::select_branch_to_analyse(
      branch_figures::branch_analysis(Json::array({branch("x", 0), branch("y", 0)})), checkout);
  EXPECT_EQ(checkout.get_selected_branch_name(), "");
  checkout.set_branch_analysis_type("default");
  GitLabAnalyser::select_branch_to_analyse(branch_figures::branch_analysis(Json::array()), checkout);
  EXPECT_EQ(checkout.get_selected_branch_name(), std::nullopt);
}

TEST_F(GitLabAnalyserDriver, BadInputFailsClearlyBeforeAnythingIsAsked) {
  GitLabAnalyser analyser;
  server_->clear_log();
  const std::string unknown_url = "https://nowhere.example/";
  EXPECT_EQ(error_of([&] {
              analyser.individual_projects_analysis(checked_projects(Json::array(
                  {{{"url", server_->base_url()}, {"projectId", 7}}, {{"url", unknown_url}, {"projectId", 7}}})));
            }),
            "No valid token found for GitLab Url: " + unknown_url);
  // The readers refuse what the analyser would otherwise have to check itself.
  EXPECT_THROW(analyser.time_boxed_group_analysis(
                   3, checked_boxes(Json::array({kFeb, {{"fromVal", "2024-02-01"}, {"toVal", "x"}}}))),
               TimeFormatError);
  EXPECT_THROW(analyser.get_time_boxed_project_statistics(7, checked_box({{"toVal", "2024-02-01T00:00:00Z"}})),
               CommandError);
  EXPECT_THROW(analyser.get_project_statistics(gitlab_id_argument("../7", "p_id")), CommandError);
  EXPECT_TRUE(server_->targets().empty());
}

TEST_F(GitLabAnalyserDriver, EventLogErrorsNameTheFileAndTheKey) {
  GitLabAnalyser analyser;
  const std::string path = "AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json";
  // Renamed on the server since mining: the file under the old name is not found.
  fs::rename(path, "AnalysisResults/Event_Logs/json/Event_Logs_old alpha_7.json");
  std::string missing = error_of([&] { analyser.get_project_statistics(7); });
  EXPECT_THAT(missing, HasSubstr(path));
  EXPECT_THAT(missing, HasSubstr("must be mined first, under its current name \"alpha\""));

  std::ofstream(path) << "{not json";
  EXPECT_THAT(error_of([&] { analyser.get_project_statistics(7); }), HasSubstr("Event log " + path + " is not JSON"));

  Json log = stored_log();
  log.erase("_branch_info");
  write_log("alpha", 7, log);
  EXPECT_EQ(error_of([&] { analyser.get_project_statistics(7); }),
            "Event log " + path + " lacks the key \"_branch_info\"");

  log = stored_log();
  log["_issues"][0]["_general_info"].erase("_notes_count");
  write_log("alpha", 7, log);
  std::string nested = error_of([&] { analyser.get_project_statistics(7); });
  EXPECT_THAT(nested, HasSubstr(path));
  EXPECT_THAT(nested, HasSubstr("_notes_count"));
}

}  // namespace
}  // namespace quarvex

namespace quarvex {
namespace {

// A log written by a newer version, with keys this one does not know, reads as before.
TEST_F(GitLabAnalyserDriver, ExtraKeysOfANewerEventLogAreIgnored) {
  GitLabAnalyser analyser;
  auto plain = analyser.get_project_statistics(7);
  Json newer = stored_log();
  newer["_format_version"] = 2;
  newer["_issues"][0]["_general_info"]["_weight"] = 5;
  newer["_issues"][0]["_issue_notes"][0]["_reactions"] = Json::array({"thumbsup"});
  newer["_user_events_statistic"][0]["_extra"] = nullptr;
  write_log("alpha", 7, newer);
  auto again = analyser.get_project_statistics(7);
  EXPECT_EQ(again.first, plain.first);
  EXPECT_EQ(again.second, plain.second);
}

}  // namespace
}  // namespace quarvex

#include <future>
#include <thread>

namespace quarvex {
namespace {

TEST_F(GitLabAnalyserDriver, AnEventLogNestedTooDeepIsRefusedNamingTheFile) {
  const std::string path = "AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json";
  Json log = stored_log();
  Json deep = Json::array();
  for (int level = 0; level < 400; ++level) deep = Json::array({deep});
  log["_issues"][0]["_general_info"]["_weight"] = deep;
  write_log("alpha", 7, log);
  GitLabAnalyser analyser;
  EXPECT_EQ(error_of([&] { analyser.get_project_statistics(7); }),
            "Event log " + path + " nests deeper than 256 levels");
}

// A project of the same id and name on another server is not the one the log was mined from.
TEST_F(GitLabAnalyserDriver, ALogMinedFromAnotherServerCountsAsNotMined) {
  const std::string path = "AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json";
  const std::string current = ApiConnectionService::get_instance().gl_home_url();
  GitLabAnalyser analyser;
  const auto unmarked = analyser.get_project_statistics(7);
  Json log = stored_log();
  std::string same_server_again = current;
  same_server_again.pop_back();  // without the trailing slash
  log["_gitlab_url"] = same_server_again;
  write_log("alpha", 7, log);
  EXPECT_EQ(analyser.get_project_statistics(7).first, unmarked.first);

  log["_gitlab_url"] = "https://gitlab.other.example/";
  write_log("alpha", 7, log);
  const std::string expected = "Event log " + path + " was mined from https://gitlab.other.example/, not from the " +
                               "current server " + current + ": mine project 7 from this server first";
  EXPECT_EQ(error_of([&] { analyser.get_project_statistics(7); }), expected);
  EXPECT_EQ(error_of([&] { analyser.get_time_boxed_project_statistics(7, checked_box(kFeb)); }), expected);
  EXPECT_EQ(error_of([&] { analyser.flow_analysis(7, FlowWorkflow{}, {}); }), expected);
}

// However deep a hostile log nests, on the fast reader's path or its fallback's, the analysis fails
// naming the file instead of running out of stack.
TEST_F(GitLabAnalyserDriver, AnEventLogNestedFarTooDeepIsRefusedNamingTheFile) {
  const std::string path = "AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json";
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string log = stored_log().dump(4);
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = log;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"an assignee", with("\"_assigne\": ", "\"_assigne\": " + deep + ", \"_was\": ")},
      {"a member no analysis reads", with("{", "{\"_extra\": " + deep + ",")},
      {"a text the fast reader refuses", with("{", "{\"_extra\": " + deep + ", \"_bad\": \"\xff\",")},
      {"unclosed", "{\"_issues\": " + std::string(100000, '[')},
  };
  GitLabAnalyser analyser;
  for (const auto& [where, text] : cases) {
    SCOPED_TRACE(where);
    std::ofstream(path, std::ios::trunc) << text;
    EXPECT_EQ(error_of([&] { analyser.get_project_statistics(7); }),
              "Event log " + path + " nests deeper than 256 levels");
  }
}

// Each project's log is read once per command: it is removed while the first box of the first
// project waits for the server, and every later box still gets what a run of its own gives.
TEST_F(GitLabAnalyserDriver, ABoxedGroupAnalysisReadsEachLogOnceAndMatchesRunsPerBox) {
  const Json feb_to_mar = {{"fromVal", kFeb["fromVal"]}, {"toVal", kMar["toVal"]}};  // overlaps both
  const Json empty_box = {{"fromVal", "2023-01-01T00:00:00.000Z"}, {"toVal", "2023-01-31T00:00:00.000Z"}};
  const Json boxes = Json::array({kFeb, feb_to_mar, kMar, empty_box});
  GitLabAnalyser analyser;
  Json expected_raw = Json::array(), expected_charts = Json::array();
  for (const auto& box : boxes) {
    Json raws = Json::array(), charts = Json::array();
    for (int project : {7, 8}) {
      auto [raw, chart] = analyser.get_time_boxed_project_statistics(project, checked_box(box));
      raws.push_back(raw);
      charts.push_back(chart);
    }
    expected_raw.push_back(raws);
    expected_charts.push_back(charts);
  }

  const std::string first_box_request = "projects/7/issues_statistics";
  server_->clear_log();
  server_->add_fault({.pattern = first_box_request, .delay = std::chrono::milliseconds(1500), .keep_answer = true});
  auto analysis =
      std::async(std::launch::async, [&] { return analyser.time_boxed_group_analysis(3, checked_boxes(boxes)); });
  auto asked = [&] {
    for (const auto& target : server_->targets()) {
      if (target.find(first_box_request) != std::string::npos) return true;
    }
    return false;
  };
  for (int wait = 0; wait < 1000 && !asked(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(asked());
  fs::remove("AnalysisResults/Event_Logs/json/Event_Logs_alpha_7.json");
  auto [raw, charts] = analysis.get();
  EXPECT_EQ(raw.dump(), expected_raw.dump());
  EXPECT_EQ(charts.dump(), expected_charts.dump());
}

}  // namespace
}  // namespace quarvex

namespace quarvex {
namespace {

// The project's name, members and branches are the same for every box: a boxed command asks them
// once per project, however many boxes it has.
TEST_F(GitLabAnalyserDriver, ABoxedAnalysisAsksTheListsNoBoxChangesOncePerProject) {
  auto box_independent_requests = [&] {
    std::size_t count = 0;
    for (const auto& target : server_->targets()) {
      const std::string path = target.substr(0, target.find('?'));
      const bool project = path.ends_with("/projects/7") || path.ends_with("/projects/8");
      count += project || path.ends_with("/members/all") || path.ends_with("/repository/branches");
    }
    return count;
  };
  GitLabAnalyser analyser;
  server_->clear_log();
  analyser.time_boxed_group_analysis(3, checked_boxes(Json::array({kFeb})));
  const std::size_t one_box = box_independent_requests();
  ASSERT_GT(one_box, 0u);

  server_->clear_log();
  analyser.time_boxed_group_analysis(3, checked_boxes(Json::array({kFeb, kMar, kFeb})));
  EXPECT_EQ(box_independent_requests(), one_box);

  // A box list for one project, as the single-project command runs it, shares them the same way.
  server_->clear_log();
  std::optional<GitLabAnalyser::EventLog> kept;
  for (const Json& box : {kFeb, kMar}) analyser.get_time_boxed_project_statistics(7, checked_box(box), kept);
  std::size_t single = box_independent_requests();
  server_->clear_log();
  analyser.get_time_boxed_project_statistics(7, checked_box(kFeb));
  EXPECT_EQ(single, box_independent_requests());
}

}  // namespace
}  // namespace quarvex
