// Mining and analysis over answers real GitLab servers sent (the shared folder of recordings),
// replayed by RecordedGitLab: each replay project is mined with the real miner through the real
// client, its three event logs are checked against the recordings, then it is analysed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/EventLog/EventLogName.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"
#include "support/RecordedGitLab.hpp"
#include "support/StandardLogs.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"
#include "support/XesEvents.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::RecordedGitLab;
using test_support::ReplayProject;
using test_support::TempDir;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kToken = "glpat-replay";
constexpr const char* kGhost = "Ghost User";

struct Mined {
  std::string base;  // the event logs' base name
  Json log;
  std::vector<ActivityRow> csv;
  std::vector<ActivityRow> xes;
  fs::path xes_file;
  fs::path ocel_file;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const Json* issue_of(const Json& log, std::int64_t iid) {
  for (const Json& issue : log.at("_issues")) {
    if (issue.at("_general_info").at("_iid") == iid) return &issue;
  }
  return nullptr;
}

std::vector<ActivityRow> rows_of(const std::vector<ActivityRow>& rows, std::int64_t iid) {
  std::vector<ActivityRow> out;
  for (const ActivityRow& row : rows) {
    if (row.issue_id == iid) out.push_back(row);
  }
  return out;
}

std::vector<std::string> activities(const std::vector<ActivityRow>& rows) {
  std::vector<std::string> out;
  for (const ActivityRow& row : rows) out.push_back(row.activity);
  return out;
}

class RecordedAnswersReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const test_support::SamplesFolder samples = test_support::find_gitlab_samples();
    if (!samples.path) {
      GTEST_SKIP() << "No recorded GitLab answers: looked in " << samples.looked
                   << " (set QUARVEX_GITLAB_SAMPLES to the gitlab-samples folder)";
    }
    server_ = std::make_unique<RecordedGitLab>(*samples.path, kToken);
    std::ofstream("token_info.json") << Json::array({{{"url", server_->base_url()}, {"token", kToken}}}).dump();
    platform().http = std::make_shared<CurlHttpClient>();
    ApiConnectionService::get_instance().set_gitlab_url(server_->base_url());
    RepoCheckoutHelper::get_instance().set_branch_analysis_type("most");
    miner_ = std::make_unique<GlProjectMiner>();
  }
  void TearDown() override {
    if (server_) {
      std::set<std::string> uncovered;
      for (const std::string& target : server_->uncovered()) uncovered.insert(target);
      for (const std::string& target : uncovered)
        std::cout << "[ replay ] no recording, answered empty: " << target << "\n";
    }
    platform().http.reset();
    server_.reset();
  }

  const ReplayProject& project(const std::string& key) const { return server_->project(key); }
  const test_support::Recordings& recordings() const { return server_->recordings(); }

  std::string project_name(const ReplayProject& replay) const {
    const auto* route = replay.find("");
    const Json body = route->answer.build ? Json::parse(route->answer.build(recordings()).body)
                                          : recordings().body(route->answer.recordings.at(0));
    return body.at("name").get<std::string>();
  }

  // Mines the project; a failure is reported naming it, and gives nothing.
  std::optional<Mined> mine(const ReplayProject& replay) {
    const std::string id = std::to_string(replay.id);
    try {
      miner_->mine_project(id);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "mining the replay of " << replay.key << " (project " << id << ") failed: " << e.what();
      return std::nullopt;
    }
    return read_logs(replay);
  }

  std::optional<Mined> read_logs(const ReplayProject& replay) const {
    Mined mined;
    mined.base = event_log_base_name(project_name(replay), replay.id);
    const fs::path logs = "AnalysisResults/Event_Logs";
    const fs::path json = logs / "json" / (mined.base + ".json");
    const fs::path csv = logs / "csv" / (mined.base + ".csv");
    const fs::path xes = logs / "xes" / (mined.base + ".xes");
    const fs::path ocel = logs / "ocel" / (mined.base + ".jsonocel");
    for (const fs::path& file : {json, csv, xes, ocel}) {
      if (!fs::is_regular_file(file)) {
        ADD_FAILURE() << "the replay of " << replay.key << " left no " << file;
        return std::nullopt;
      }
    }
    mined.log = Json::parse(test_support::read_file(json));
    mined.csv = test_support::csv_rows(csv);
    mined.xes = test_support::xes_events(xes);
    mined.xes_file = xes;
    mined.ocel_file = ocel;
    return mined;
  }

  // What holds for every replay: both logs tell the same rows, every listed issue is there, and
  // every actor is a user the answers named (or the ghost that stands for a deleted one).
  void expect_sound_logs(const ReplayProject& replay, const Mined& mined, std::vector<std::int64_t> expected_iids = {},
                         bool ghost_allowed = false) const {
    SCOPED_TRACE("replay of " + replay.key + " (" + mined.base + ")");
    EXPECT_EQ(test_support::in_time_order(mined.csv), mined.xes)
        << "the CSV and XES logs of " << replay.key << " differ";
    // Both logs valid against the standards' schemas; without them, said once per replay.
    if (const auto reason = test_support::standards_unavailable()) {
      std::cout << "logs of " << replay.key << " not checked against the standards: " << *reason << "\n";
    } else {
      EXPECT_EQ(test_support::xes_problems(mined.xes_file), "");
      EXPECT_EQ(test_support::ocel_problems(mined.ocel_file), "");
    }
    if (expected_iids.empty()) expected_iids = replay.listed_iids(recordings());
    std::vector<std::int64_t> iids;
    for (const Json& issue : mined.log.at("_issues")) iids.push_back(issue.at("_general_info").at("_iid"));
    std::sort(iids.begin(), iids.end());
    std::sort(expected_iids.begin(), expected_iids.end());
    EXPECT_EQ(iids, expected_iids) << "the issues of " << replay.key << " are not those its listing names";
    const std::set<std::string> names = replay.recorded_names(recordings());
    std::set<std::string> strangers;
    for (const ActivityRow& row : mined.csv) {
      if (!names.contains(row.actor) && !(ghost_allowed && row.actor == kGhost)) strangers.insert(row.actor);
    }
    EXPECT_TRUE(strangers.empty()) << "actors of " << replay.key << " that no recorded user is: "
                                   << Json(std::vector<std::string>(strangers.begin(), strangers.end())).dump();
  }

  // The stored keys every mined issue and note carries.
  void expect_stored_keys(const ReplayProject& replay, const Mined& mined) const {
    static const std::vector<std::string> kIssueKeys = {
        "_issue_type", "_confidential",    "_weight",          "_time_stats", "_assignees", "_closed_by",
        "_due_date",   "_milestone_title", "_author_username", "_author_id",  "_web_url"};
    std::set<std::string> missing;
    for (const Json& issue : mined.log.at("_issues")) {
      for (const std::string& key : kIssueKeys) {
        if (!issue.at("_general_info").contains(key)) missing.insert("_general_info." + key);
      }
      if (!issue.contains("_issue_label_changes")) missing.insert("_issue_label_changes");
      for (const Json& note : issue.at("_issue_notes")) {
        for (const char* key : {"_author_username", "_internal"}) {
          if (!note.contains(key)) missing.insert(std::string("_issue_notes[]._") + (key + 1));
        }
      }
    }
    EXPECT_TRUE(missing.empty()) << "stored keys missing in the log of " << replay.key << ": "
                                 << Json(std::vector<std::string>(missing.begin(), missing.end())).dump();
  }

  // The project's analysis over its mined log, and its issue table; failures name the replay.
  std::optional<std::pair<Json, Json>> analyse(const ReplayProject& replay) {
    try {
      GitLabAnalyser analyser;
      auto [raw, chart] = analyser.get_project_statistics(replay.id);
      return std::pair{raw, analyser.issue_table(replay.id)};
    } catch (const std::exception& e) {
      ADD_FAILURE() << "analysing the replay of " << replay.key << " failed: " << e.what();
      return std::nullopt;
    }
  }

  std::set<std::string> member_usernames(const std::vector<std::string>& pages) const {
    std::set<std::string> names;
    for (const std::string& page : pages) {
      for (const Json& member : recordings().body(page)) names.insert(member.at("username").get<std::string>());
    }
    return names;
  }

  TempDir dir_{TempDir::Enter::yes};
  test_support::RecordingProgress progress_;
  std::unique_ptr<RecordedGitLab> server_;
  std::unique_ptr<GlProjectMiner> miner_;
};

std::set<std::string> usernames_of(const Json& members) {
  std::set<std::string> names;
  for (const Json& member : members) names.insert(member.at("username").get<std::string>());
  return names;
}

Json row_of(const Json& table, std::int64_t iid) {
  for (const Json& row : table.at("rows")) {
    if (row.at("iid") == iid) return row;
  }
  return Json();
}

TEST_F(RecordedAnswersReplay, EveryRecordingIsReplayedOrSaysWhyNot) {
  std::set<std::string> served;
  auto note = [&](const std::vector<test_support::Route>& routes) {
    for (const auto& route : routes) {
      for (const std::string& name : route.answer.recordings) served.insert(name);
      // Every answer of the table can be built from the recordings.
      EXPECT_NO_THROW((void)(route.answer.build ? route.answer.build(recordings())
                                                : recordings().answer(route.answer.recordings.at(0))))
          << "route " << route.path << " page " << route.page;
    }
  };
  for (const ReplayProject& replay : server_->projects()) note(replay.routes);
  note(server_->server_routes());
  const auto not_replayed = test_support::recordings_not_replayed();
  for (const std::string& name : recordings().names()) {
    EXPECT_TRUE(served.contains(name) != not_replayed.contains(name))
        << name << (served.contains(name) ? " is replayed yet listed as not replayed" : " is replayed by no route");
  }
  for (const std::string& name : served) EXPECT_THAT(recordings().names(), Contains(name)) << "no recording " << name;
}

TEST_F(RecordedAnswersReplay, ABodyGoesOutByteForByteWithItsHeadersAndLinksToTheReplay) {
  CurlHttpClient client;
  const std::string url = server_->base_url() + "api/v4/projects/14233409/issues";
  HttpResponse answer = client.get(url, {{"Private-Token", kToken}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, recordings().text("issues_list.page1.ogr"));
  ASSERT_NE(answer.header("X-Total"), nullptr);
  EXPECT_EQ(*answer.header("X-Total"), "56");
  ASSERT_NE(answer.header("Link"), nullptr);
  EXPECT_THAT(*answer.header("Link"),
              HasSubstr("<" + server_->base_url() + "api/v4/projects/14233409/issues?id=14233409"));
  EXPECT_THAT(*answer.header("Link"), Not(HasSubstr("gitlab.com")));

  // Another project's recorded links are pointed at the project replayed.
  HttpResponse members =
      client.get(server_->base_url() + "api/v4/projects/14233409/members/all", {{"Private-Token", kToken}});
  EXPECT_THAT(*members.header("Link"), HasSubstr("api/v4/projects/14233409/members/all?id=2396494&page=2"));
  EXPECT_EQ(client.get(url, {{"Private-Token", "wrong"}}).body, recordings().text("error_401_unauthorized.ogr"));
  EXPECT_EQ(client.get(server_->base_url() + "api/v4/projects/1", {{"Private-Token", kToken}}).status, 404);
}

TEST_F(RecordedAnswersReplay, TheServerNamesItsRecordedVersion) {
  Json status = ApiConnectionService::get_instance().test_connection(server_->base_url());
  EXPECT_EQ(status["version"], recordings().body("version.gitea-migration").at("version"))
      << "version.gitea-migration: " << status.dump();
}

TEST_F(RecordedAnswersReplay, OgrIssuesNotesMembersBranchesAndCommitsOverAllTheirPages) {
  const ReplayProject& ogr = project("ogr");
  auto mined = mine(ogr);
  ASSERT_TRUE(mined);
  expect_sound_logs(ogr, *mined);
  expect_stored_keys(ogr, *mined);
  const Json& log = mined->log;

  // 56 listed (X-Total); the recorded pages 1 and 3 with their titles, page 2 by stand-ins.
  EXPECT_EQ(log.at("_issues").size(), 56u) << "issues_list.page1/page3-last.ogr announce X-Total: 56";
  for (const char* page : {"issues_list.page1.ogr", "issues_list.page3-last.ogr"}) {
    for (const Json& listed : recordings().body(page)) {
      const Json* issue = issue_of(log, listed.at("iid"));
      ASSERT_NE(issue, nullptr) << page << ": issue " << listed.at("iid") << " was not mined";
      EXPECT_EQ(issue->at("_general_info").at("_title"), listed.at("title")) << page;
    }
  }

  // Issue 1: every note of both recorded pages, in order.
  std::vector<std::int64_t> recorded_notes;
  for (const char* page : {"issue_notes.page1.ogr", "issue_notes.page2.ogr"}) {
    for (const Json& note : recordings().body(page)) recorded_notes.push_back(note.at("id"));
  }
  ASSERT_EQ(recorded_notes.size(), 36u);
  const Json* first = issue_of(log, 1);
  ASSERT_NE(first, nullptr);
  std::vector<std::int64_t> mined_notes;
  for (const Json& note : first->at("_issue_notes")) {
    if (mined_notes.empty() || mined_notes.back() != note.at("_notes_id")) mined_notes.push_back(note.at("_notes_id"));
  }
  EXPECT_EQ(mined_notes, recorded_notes) << "issue_notes.page1/page2.ogr: 36 notes over two pages";
  EXPECT_EQ(first->at("_general_info").at("_closing_time"), Json("2019-09-10 13:49:26.691")) << "issue.ogr closed_at";
  EXPECT_THAT(activities(rows_of(mined->csv, 1)), Contains("changed title")) << "issue_notes.page1.ogr";
  EXPECT_THAT(activities(rows_of(mined->csv, 1)), Contains("closed")) << "issue_notes.page1.ogr";
  const Json* second = issue_of(log, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->at("_issue_notes").size(), recordings().body("issue_notes.issue2.ogr").size())
      << "issue_notes.issue2.ogr";

  // Members of /members/all: one per user, both pages.
  const auto all_members = member_usernames({"project_members_all.page1.ogr", "project_members_all.page2.ogr"});
  ASSERT_EQ(all_members.size(), 30u);
  EXPECT_EQ(log.at("_members").size(), 30u) << "project_members_all.page1/page2.ogr: 30 members";
  EXPECT_EQ(usernames_of(log.at("_members")), all_members) << "project_members_all.page1/page2.ogr";

  EXPECT_EQ(log.at("_branch_info").size(), 32u) << "repository_branches.page1/page2.ogr: 32 branches";
  EXPECT_EQ(log.at("_total_commits"), 18) << "repository_commits.ogr: 18 commits, no X-Total";
  EXPECT_EQ(log.at("_project_commits").size(), 18u) << "repository_commits.ogr";
  EXPECT_EQ(log.at("_merge_requests_total"), 84) << "merge_requests_list.page1.ogr: x-total 84";

  auto analysis = analyse(ogr);
  ASSERT_TRUE(analysis);
  const auto& [raw, table] = *analysis;
  EXPECT_EQ(raw.at("_general_project_info").at("_members").size(), 30u) << "project_members_all.*.ogr";
  EXPECT_EQ(table.at("rows").size(), 56u);
  EXPECT_EQ(row_of(table, 75).at("web_url"), recordings().body("issues_list.page1.ogr")[0].at("web_url"));
}

TEST_F(RecordedAnswersReplay, GiteaTasksMilestonesAndTheFieldsOfGitLab16) {
  const ReplayProject& gitea = project("gitea");
  auto mined = mine(gitea);
  ASSERT_TRUE(mined);
  expect_sound_logs(gitea, *mined);
  expect_stored_keys(gitea, *mined);
  const Json listing = recordings().body("issues_list.gitea-migration");
  for (const Json& listed : listing) {
    const Json* issue = issue_of(mined->log, listed.at("iid"));
    ASSERT_NE(issue, nullptr);
    const Json& info = issue->at("_general_info");
    SCOPED_TRACE("issues_list.gitea-migration, issue " + listed.at("iid").dump());
    // has_tasks: true with a checklist of none.
    EXPECT_EQ(info.at("_has_tasks"), false);
    EXPECT_EQ(info.at("_total_tasks"), 0);
    const std::pair<const char*, Json> stored[] = {
        {"_milestone_title", listed.at("milestone").at("title")},
        {"_issue_type", "issue"},
        {"_confidential", false},
        {"_weight", nullptr},
        {"_time_stats",
         {{"time_estimate", listed.at("time_stats").at("time_estimate")},
          {"total_time_spent", listed.at("time_stats").at("total_time_spent")}}},
        {"_due_date", nullptr},
        {"_author_username", listed.at("author").at("username")},
        {"_author_id", listed.at("author").at("id")},
        {"_web_url", listed.at("web_url")},
    };
    for (const auto& [key, value] : stored) {
      if (info.contains(key)) {
        EXPECT_EQ(info.at(key), value) << key;
      }
    }
    if (info.contains("_closed_by")) {
      EXPECT_THAT(info.at("_closed_by").dump(), HasSubstr(listed.at("closed_by").at("name").get<std::string>()));
    }
  }
  const Json* second = issue_of(mined->log, 2);
  ASSERT_NE(second, nullptr);
  for (const Json& note : second->at("_issue_notes")) {
    if (note.contains("_author_username")) {
      EXPECT_EQ(note.at("_author_username"), Json("lafriks")) << "issue_discussions.gitea-migration";
    }
    if (note.contains("_internal")) {
      EXPECT_EQ(note.at("_internal"), false) << "issue_discussions.gitea-migration";
    }
  }
  EXPECT_EQ(activities(rows_of(mined->csv, 2)),
            (std::vector<std::string>{"created", "commented on", "changed milestone", "closed", "commented on"}))
      << "issue_discussions.gitea-migration (2019 notes)";
  EXPECT_EQ(mined->log.at("_number_of_labels"), 9) << "project_labels.gitea-migration";
  EXPECT_EQ(mined->log.at("_milestone_statistics").size(), 2u) << "milestones.gitea-migration";
  EXPECT_EQ(mined->log.at("_merge_requests_total"), 2) << "merge_requests_list.view-simple.gitea-migration";

  auto analysis = analyse(gitea);
  ASSERT_TRUE(analysis);
  const auto& [raw, table] = *analysis;
  EXPECT_EQ(raw.at("_general_project_info").at("_issues_with_tasks"), 0) << "has_tasks true, no tasks";
  // "changed milestone to %2" names milestone iid 2.
  EXPECT_EQ(row_of(table, 2).at("milestone"), Json("1.1.0"))
      << "issue_discussions.gitea-migration, milestones.gitea-migration";
  EXPECT_EQ(row_of(table, 1).at("milestone"), Json("1.0.0")) << "issues_list.gitea-migration";
}

TEST_F(RecordedAnswersReplay, ForgejoClosesByItsStateEvent) {
  const ReplayProject& forgejo = project("forgejo");
  auto mined = mine(forgejo);
  ASSERT_TRUE(mined);
  expect_sound_logs(forgejo, *mined);
  const Json state_event = recordings().body("resource_state_events.forgejo-migration")[0];
  EXPECT_THAT(rows_of(mined->csv, 2), Contains(ActivityRow{2, "closed", "2024-09-03 14:43:10.947", "Moritz Kobel"}))
      << "resource_state_events.forgejo-migration: " << state_event.dump();
  const std::vector<std::string> issue_2 = activities(rows_of(mined->csv, 2));
  EXPECT_EQ(std::count(issue_2.begin(), issue_2.end(), "commented on"), 2) << "issue_discussions.forgejo-migration";
  EXPECT_TRUE(analyse(forgejo));
}

TEST_F(RecordedAnswersReplay, KitwareSelfManagedAnswersOfTwoEras) {
  const ReplayProject& kitware = project("kitware");
  auto mined = mine(kitware);
  ASSERT_TRUE(mined);
  expect_sound_logs(kitware, *mined);
  const Json* issue = issue_of(mined->log, 6);
  ASSERT_NE(issue, nullptr);
  EXPECT_EQ(issue->at("_general_info").at("_state"), Json("closed")) << "issue.kitware";
  EXPECT_EQ(issue->at("_general_info").at("_closing_time"), Json()) << "issue.kitware: closed_at null";
  ASSERT_EQ(issue->at("_issue_label_events").size(), 1u) << "resource_label_event.kitware";
  EXPECT_EQ(issue->at("_issue_label_events")[0].at("_label_name"), Json("area:doc"));
  EXPECT_EQ(issue->at("_issue_label_events")[0].at("_timestamp"), Json("2019-07-17 13:53:48.937"))
      << "resource_label_event.kitware: -04:00 into UTC";
  EXPECT_EQ(usernames_of(mined->log.at("_members")), std::set<std::string>{"brad.king"}) << "project_member.kitware";
  EXPECT_EQ(mined->log.at("_branch_info").size(), 1u) << "repository_branch.kitware";
  EXPECT_TRUE(analyse(kitware));

  const ReplayProject& old = project("kitware-2017");
  auto mined_2017 = mine(old);
  ASSERT_TRUE(mined_2017);
  expect_sound_logs(old, *mined_2017);
  const Json* old_issue = issue_of(mined_2017->log, 6);
  ASSERT_NE(old_issue, nullptr);
  EXPECT_EQ(old_issue->at("_general_info").at("_has_tasks"), false) << "issue.kitware-2017 has no has_tasks";
  EXPECT_EQ(old_issue->at("_general_info").at("_closing_time"), Json()) << "issue.kitware-2017 has no closed_at";
  EXPECT_EQ(activities(rows_of(mined_2017->csv, 6)), (std::vector<std::string>{"created", "mentioned in commit"}))
      << "note.kitware-2017: \"Mentioned in commit …\"";
  EXPECT_TRUE(analyse(old));
}

TEST_F(RecordedAnswersReplay, PercevalIssuesOfGitLab9) {
  const ReplayProject& perceval = project("perceval");
  auto mined = mine(perceval);
  ASSERT_TRUE(mined);
  expect_sound_logs(perceval, *mined);
  for (const Json& issue : mined->log.at("_issues")) {
    EXPECT_EQ(issue.at("_general_info").at("_has_tasks"), false) << "issues_list.perceval has no task fields";
  }
  EXPECT_THAT(activities(rows_of(mined->csv, 1)), Contains("commented on")) << "issue_notes.perceval";
  EXPECT_TRUE(analyse(perceval));
}

TEST_F(RecordedAnswersReplay, OldSystemNoteWordingsCountAsTheirCurrentForms) {
  const ReplayProject& old = project("old-wordings");
  auto mined = mine(old);
  ASSERT_TRUE(mined);
  expect_sound_logs(old, *mined);
  auto activity_of_note = [&](std::int64_t iid, std::int64_t note_id) {
    std::vector<std::string> found;
    for (const Json& note : issue_of(mined->log, iid)->at("_issue_notes")) {
      if (note.at("_notes_id") == note_id) found.push_back(note.at("_activity"));
    }
    return found;
  };
  ASSERT_NE(issue_of(mined->log, 1), nullptr);
  ASSERT_NE(issue_of(mined->log, 2), nullptr);
  ASSERT_NE(issue_of(mined->log, 3), nullptr);
  const struct {
    std::int64_t iid, note;
    const char* recording;
    std::vector<std::string> activity;
  } cases[] = {
      {1, 12717633, "mr_discussions.danger: Added ~392754 label", {"label 392754"}},
      {2, 177371, "mr_discussions.kitware: Mentioned in commit …", {"mentioned in commit"}},
      {2, 177373, "mr_discussions.kitware: Status changed to merged", {"merged"}},
      // The same meanings in their current wordings.
      {3, 73455187, "mr_notes.grimoirelab-elk: mentioned in commit …", {"mentioned in commit"}},
      {3, 73455190, "mr_notes.grimoirelab-elk: merged", {"merged"}},
      {2, 607465, "mr_discussions.kitware: mentioned in merge request !158", {"mentioned in merge request"}},
  };
  for (const auto& c : cases) EXPECT_EQ(activity_of_note(c.iid, c.note), c.activity) << c.recording;
  EXPECT_TRUE(analyse(old));
}

TEST_F(RecordedAnswersReplay, DeletedUsersAndLabelsAndTheDocumentedAnswers) {
  const ReplayProject& replay = project("deleted-users");
  auto mined = mine(replay);
  ASSERT_TRUE(mined);
  expect_sound_logs(replay, *mined, {}, true);
  const Json* issue = issue_of(mined->log, 1);
  ASSERT_NE(issue, nullptr);
  EXPECT_EQ(issue->at("_general_info").at("_author"), Json(kGhost)) << "issue.ogr with author: null";
  ASSERT_FALSE(rows_of(mined->csv, 1).empty());
  EXPECT_EQ(rows_of(mined->csv, 1).at(0), (ActivityRow{1, "created", "2019-09-10 13:46:07.855", kGhost}))
      << "issue.ogr with author: null";
  // A note by a deleted user and a close in the wording of GitLab 8.
  const Json notes = issue->at("_issue_notes");
  ASSERT_EQ(notes.size(), 2u) << "issue_notes.page1.ogr, two notes";
  EXPECT_EQ(notes[0].at("_author"), Json(kGhost)) << "issue_notes.page1.ogr note with author: null";
  EXPECT_EQ(notes[1].at("_activity"), Json("closed")) << "\"Status changed to closed\"";
  // Label events: a1 added (the documented one), then kitware's with its label and its user deleted.
  std::vector<std::pair<std::string, std::string>> label_events;
  for (const Json& event : issue->at("_issue_label_events"))
    label_events.emplace_back(event.at("_label_name"), event.at("_author"));
  EXPECT_EQ(label_events, (std::vector<std::pair<std::string, std::string>>{
                              {"a1", "Administrator"}, {"(deleted label)", "Brad King"}, {"area:doc", kGhost}}))
      << "resource_label_events.docs-example.gitlab4j, resource_label_event.kitware with label / user null";
  EXPECT_THAT(issue->at("_general_info").at("_participants"), Contains("John Doe1"))
      << "issue_participants.docs-example.narkoz";
  EXPECT_EQ(mined->log.at("_issue_statistics"),
            recordings().body("issues_statistics.docs-example.gitlab4j").at("statistics").at("counts"));
  ASSERT_EQ(mined->log.at("_milestone_statistics").size(), 1u) << "milestone.docs-example.gitlab4j";
  EXPECT_EQ(mined->log.at("_milestone_statistics")[0].at("_due_date"), Json("2013-11-29"));
  EXPECT_EQ(mined->log.at("_user_events_statistic").size(), recordings().body("project_events.gitlab4j").size());
  EXPECT_TRUE(analyse(replay));
}

TEST_F(RecordedAnswersReplay, AnIssueListedButGoneIsLeftOutSayingSo) {
  const ReplayProject& replay = project("deleted-issue");
  auto mined = mine(replay);
  ASSERT_TRUE(mined);
  expect_sound_logs(replay, *mined, {1});
  const bool told = std::any_of(progress_.lines.begin(), progress_.lines.end(), [](const std::string& line) {
    return lower(line).find("issue 2") != std::string::npos;
  });
  EXPECT_TRUE(told) << "no progress line tells that issue 2 (error_404_mr.ogr) was skipped: "
                    << Json(progress_.lines).dump();
  EXPECT_TRUE(analyse(replay));
}

TEST_F(RecordedAnswersReplay, AListingPagedOnlyByItsLinkHeaderIsFollowedToItsEnd) {
  const ReplayProject& replay = project("link-only");
  auto mined = mine(replay);
  ASSERT_TRUE(mined);
  EXPECT_EQ(mined->log.at("_branch_info").size(), 32u)
      << "repository_branches.page1/page2.ogr with only their Link headers: 32 branches";
}

TEST_F(RecordedAnswersReplay, PushEventsWithoutTargetFieldsAreMined) {
  const ReplayProject& replay = project("events-2018");
  auto mined = mine(replay);
  ASSERT_TRUE(mined);
  EXPECT_EQ(mined->log.at("_user_events_statistic").size(), recordings().body("project_events.gitlab4j").size())
      << "project_events.gitlab4j: its push events carry no target_type";
}

TEST_F(RecordedAnswersReplay, AGroupGoesOnPastAProjectWhoseIssuesAreForbidden) {
  try {
    miner_->mine_group("470642");
  } catch (const std::exception& e) {
    ADD_FAILURE() << "mining group 470642 (group_projects.ogr; project 27055706 answers its issues with "
                     "error_403_forbidden.ogr) failed: "
                  << e.what();
  }
  std::vector<std::string> not_mined;
  for (const Json& listed : recordings().body("group_projects.ogr")) {
    const ReplayProject& replay = project("inkscape/" + listed.at("id").dump());
    const std::string base = event_log_base_name(project_name(replay), replay.id);
    if (!fs::exists("AnalysisResults/Event_Logs/json/" + base + ".json")) {
      not_mined.push_back(base);
      continue;
    }
    if (auto mined = read_logs(replay)) {
      EXPECT_EQ(mined->log.at("_issues"), Json::array()) << replay.key;
    }
  }
  EXPECT_TRUE(not_mined.empty()) << "projects of group_projects.ogr left without event logs: "
                                 << Json(not_mined).dump();
  try {
    GitLabAnalyser analyser;
    auto [raw, chart] = analyser.group_analysis(470642);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].size(), 11u) << "group_projects.ogr lists 11 projects";
  } catch (const std::exception& e) {
    ADD_FAILURE() << "analysing group 470642 failed: " << e.what();
  }
}

}  // namespace
}  // namespace quarvex
