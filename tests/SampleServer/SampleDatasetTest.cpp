#include "Quarvex/SampleServer/SampleDataset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "Quarvex/Miners/GitLabCollectors/IssueNotesCollector.hpp"

namespace quarvex {
namespace {

const std::string kServer = "http://127.0.0.1:4242/";

const Json& project(const Json& dataset, const std::string& name) {
  for (const Json& p : dataset["projects"]) {
    if (p["name"] == name) return p;
  }
  throw std::runtime_error("no project " + name);
}

std::vector<GlLabelModel> labels_of(const Json& p) {
  std::vector<GlLabelModel> labels;
  for (const Json& label : p["labels"])
    labels.emplace_back(label["id"].get<std::int64_t>(), label["name"].get<std::string>());
  return labels;
}

TEST(SampleDataset, IsTheSameOnEveryBuildAndPointsAtItsServer) {
  const Json dataset = sample_dataset(kServer);
  EXPECT_EQ(dataset, sample_dataset(kServer));
  EXPECT_EQ(dataset["token"], kSampleToken);
  ASSERT_EQ(dataset["groups"].size(), 2u);
  EXPECT_EQ(dataset["groups"][0]["projects"], Json::array({101, 102}));
  EXPECT_EQ(project(dataset, "tidepool")["http_url_to_repo"], kServer + "harbor-lab/tidepool.git");
  EXPECT_EQ(project(dataset, "beacon")["issues"][0]["web_url"].get<std::string>().rfind(
                kServer + "harbor-lab/beacon/-/issues/", 0),
            0u);
}

// The explorer's type filter and its confidential mark have something to show in each project.
TEST(SampleDataset, EachProjectHasIncidentsTasksAndConfidentialIssues) {
  const Json dataset = sample_dataset(kServer);
  ASSERT_EQ(dataset["projects"].size(), 8u);
  for (const Json& p : dataset["projects"]) {
    std::set<std::string> types;
    int confidential = 0;
    for (const Json& issue : p["issues"]) {
      std::string type = issue["issue_type"].get<std::string>();
      std::string upper = type;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(issue["type"], upper) << issue["web_url"];
      types.insert(type);
      confidential += issue["confidential"].get<bool>();
    }
    EXPECT_EQ(types, (std::set<std::string>{"incident", "issue", "task"})) << p["name"];
    EXPECT_GT(confidential, 0) << p["name"];
    EXPECT_LT(confidential, static_cast<int>(p["issues"].size()) / 4) << p["name"];
  }
}

// The shapes the miner and the analysis meet on a real server, each at least once.
TEST(SampleDataset, HoldsAYearOfEveryKindOfIssueActivity) {
  const Json dataset = sample_dataset(kServer);
  std::size_t issues = 0;
  std::set<std::string> activities;
  std::set<std::string> branches;
  std::set<std::string> push_actions;
  int recent_closes_without_note = 0;
  int old_closes_with_note = 0;
  std::string first = "9999";
  std::string last;
  for (const Json& p : dataset["projects"]) {
    const std::vector<GlLabelModel> labels = labels_of(p);
    for (const Json& issue : p["issues"]) {
      ++issues;
      first = std::min(first, issue["created_at"].get<std::string>());
      last = std::max(last, issue["updated_at"].get<std::string>());
      bool close_noted = false;
      for (const Json& note : issue["notes"]) {
        ParsedActivity parsed = parse_activity(note, labels, "a sample note");
        if (auto* text = std::get_if<std::string>(&parsed)) {
          activities.insert(*text);
          close_noted = close_noted || text->starts_with("closed");
        } else if (std::holds_alternative<std::vector<GlLabelModel>>(parsed)) {
          activities.insert("label note");
        } else if (std::holds_alternative<std::vector<GlAssignmentTypeModel>>(parsed)) {
          activities.insert("reassigned");
        }
      }
      const bool recent = issue["created_at"].get<std::string>() >= "2026-07-01";
      if (issue["state"] == "closed") {
        const Json& events = issue["resource_state_events"];
        ASSERT_FALSE(events.empty()) << issue["web_url"];
        EXPECT_EQ(events.back()["state"], "closed");
        EXPECT_EQ(events.back()["created_at"], issue["closed_at"]);
        recent_closes_without_note += recent && !close_noted;
        old_closes_with_note += !recent && close_noted;
        EXPECT_FALSE(recent && close_noted) << "today's servers write no close note: " << issue["web_url"];
      }
    }
    for (const Json& branch : p["branches"]) branches.insert(branch["name"].get<std::string>());
    for (const Json& event : p["events"]) {
      if (event.contains("push_data"))
        push_actions.insert(event["action_name"].get<std::string>() + " " +
                            event["push_data"]["ref"].get<std::string>());
    }
  }
  EXPECT_EQ(issues, 242u);
  EXPECT_GE(first, "2026-01-01");
  EXPECT_LE(last, "2026-12-19");
  for (std::string_view kind : ACTIVITY_TYPES) EXPECT_TRUE(activities.count(std::string(kind))) << kind;
  for (const char* kind :
       {"commented on", "closed", "reopened", "label note", "reassigned", "closed via merge request"}) {
    EXPECT_TRUE(activities.count(kind)) << kind;
  }
  EXPECT_GT(recent_closes_without_note, 10);
  EXPECT_GT(old_closes_with_note, 10);
  EXPECT_TRUE(branches.count("fix/#42-empty-input"));
  EXPECT_TRUE(branches.count("docs/#7-install-guide"));
  EXPECT_TRUE(push_actions.count("pushed new feature/search-filters"));
  EXPECT_TRUE(push_actions.count("pushed to main"));
}

// The course group: six teams with the same sprints, from even to one person doing it all, and
// the slips the practice checks look for.
TEST(SampleDataset, TheCourseGroupsTeamsWorkUnevenlyInSprints) {
  const Json dataset = sample_dataset(kServer);
  const Json& course = dataset["groups"][1];
  EXPECT_EQ(course["path"], kSampleCourseGroupPath);
  ASSERT_EQ(course["projects"].size(), 6u);
  std::set<std::string> sprint_titles;
  int undated_sprints = 0;
  int closed_without_assignee = 0;
  double most_uneven = 0;
  double most_rushed = 0;
  for (const Json& id : course["projects"]) {
    const Json* team = nullptr;
    for (const Json& p : dataset["projects"]) team = p["id"] == id ? &p : team;
    ASSERT_NE(team, nullptr);
    EXPECT_EQ((*team)["namespace"]["id"], course["id"]);
    for (const Json& m : (*team)["milestones"]) {
      sprint_titles.insert(m["title"].get<std::string>());
      undated_sprints += m["due_date"].is_null();
    }
    for (const Json& issue : (*team)["issues"]) {
      closed_without_assignee += issue["state"] == "closed" && issue["assignees"].empty();
    }
    std::map<std::string, int> by_author;
    std::map<std::string, int> by_day;
    for (const Json& commit : (*team)["commits"]) {
      ++by_author[commit["author_name"].get<std::string>()];
      ++by_day[commit["committed_date"].get<std::string>().substr(0, 10)];
    }
    int most = 0;
    for (const auto& [author, n] : by_author) most = std::max(most, n);
    most_uneven = std::max(most_uneven, most / static_cast<double>((*team)["commits"].size()));
    int on_last_days = 0;
    for (const Json& m : (*team)["milestones"]) {
      if (m["due_date"].is_string()) on_last_days += by_day[m["due_date"].get<std::string>()];
    }
    most_rushed = std::max(most_rushed, on_last_days / static_cast<double>((*team)["commits"].size()));
  }
  EXPECT_EQ(sprint_titles, (std::set<std::string>{"Sprint 1", "Sprint 2", "Sprint 3", "Sprint 4"}));
  EXPECT_EQ(undated_sprints, 1);
  EXPECT_GT(closed_without_assignee, 0);
  EXPECT_GT(most_uneven, 0.6);
  EXPECT_GT(most_rushed, 0.5);
}

TEST(SampleDataset, HasMilestonesWithAndWithoutDatesAndMembersOfEveryRole) {
  const Json dataset = sample_dataset(kServer);
  const Json& tidepool = project(dataset, "tidepool");
  int dated = 0;
  int undated = 0;
  for (const Json& m : tidepool["milestones"])
    (m["due_date"].is_null() && m["start_date"].is_null() ? undated : dated) += 1;
  EXPECT_EQ(dated, 4);
  EXPECT_EQ(undated, 1);
  const Json& beacon = project(dataset, "beacon");
  EXPECT_TRUE(beacon["milestones"][0]["start_date"].is_null() && beacon["milestones"][0]["due_date"].is_string())
      << "a milestone with an end but no start";
  std::set<int> levels;
  for (const Json& member : tidepool["members"]) levels.insert(member["access_level"].get<int>());
  EXPECT_EQ(levels, (std::set<int>{20, 30, 40, 50}));
  EXPECT_EQ(tidepool["members"].size(), 12u);
  EXPECT_FALSE(beacon["wiki_enabled"].get<bool>());
}

}  // namespace
}  // namespace quarvex

namespace quarvex {
namespace {

// The flow view has a year of stages to draw: work taken up, reviewed, sent back and reviewed
// again, and open issues still carrying their stage label.
TEST(SampleDataset, TidepoolsIssuesMoveThroughTheWorkflowLabels) {
  const Json dataset = sample_dataset("http://127.0.0.1:4242/");
  int taken_up = 0, reviewed = 0, reviewed_again = 0, open_in_stage = 0;
  std::set<std::string> months;
  for (const Json& p : dataset["projects"]) {
    for (const Json& issue : p["issues"]) {
      int reviews = 0;
      bool doing = false;
      for (const Json& e : issue["resource_label_events"]) {
        if (e["action"] != "add") continue;
        const std::string name = e["label"]["name"];
        if (name == "workflow::doing" && !doing) doing = true, ++taken_up;
        if (name == "workflow::doing") months.insert(e["created_at"].get<std::string>().substr(0, 7));
        if (name == "workflow::review") ++reviews;
      }
      reviewed += reviews > 0;
      reviewed_again += reviews > 1;
      for (const Json& label : issue["labels"]) {
        if (label.get<std::string>().starts_with("workflow::")) {
          EXPECT_EQ(issue["state"], "opened") << issue["web_url"];
          ++open_in_stage;
        }
      }
      if (p["name"] != "tidepool") {
        EXPECT_FALSE(doing) << issue["web_url"];
      }
    }
  }
  EXPECT_GT(taken_up, 50);
  EXPECT_GT(reviewed, 10);
  EXPECT_GT(reviewed_again, 2);
  EXPECT_GT(open_in_stage, 2);
  EXPECT_GE(months.size(), 12u);
}

}  // namespace
}  // namespace quarvex
