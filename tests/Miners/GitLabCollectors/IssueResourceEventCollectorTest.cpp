#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/IssueResourceEventCollector.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

struct Case {
  const char* what;
  std::vector<ActivityRow> notes;
  std::vector<ActivityRow> events;
  std::vector<ActivityRow> kept;
};

ActivityRow row(const char* activity, const char* time, const char* actor = "Ann") {
  return {1, activity, time, actor};
}

TEST(ResourceEventRows, LeaveOutOnlyTheChangesANoteAlreadyTells) {
  const char* t0 = "2021-05-02 10:00:00.000";
  const char* t3 = "2021-05-02 10:00:03.500";
  const char* t30 = "2021-05-02 10:00:30.000";
  const Case cases[] = {
      {"same change, seconds apart", {row("closed", t0)}, {row("closed", t3)}, {}},
      {"the event before the note", {row("closed", t3)}, {row("closed", t0)}, {}},
      {"too far apart", {row("closed", t0)}, {row("closed", t30)}, {row("closed", t30)}},
      {"someone else", {row("closed", t0)}, {row("closed", t0, "Bob")}, {row("closed", t0, "Bob")}},
      {"another kind", {row("reopened", t0)}, {row("closed", t0)}, {row("closed", t0)}},
      {"closed by a merge request", {row("closed via merge request", t0)}, {row("closed", t3)}, {}},
      {"closed by a commit", {row("closed via commit 1a2b3c", t0)}, {row("closed", t0)}, {}},
      {"milestone", {row("changed milestone", t0)}, {row("changed milestone", t3)}, {}},
      {"one note tells one event", {row("closed", t0)}, {row("closed", t0), row("closed", t3)}, {row("closed", t3)}},
      {"a comment tells nothing", {row("commented on", t0)}, {row("closed", t0)}, {row("closed", t0)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_not_noted(c.notes, c.events), c.kept) << c.what;
  }
}

TEST(ResourceEventRows, ReadTheStateAndTheUserOfEachEvent) {
  const Json states = {
      {{"state", "closed"}, {"user", {{"name", "Moritz"}}}, {"created_at", "2024-09-03T16:43:10.947+02:00"}},
      {{"state", "reopened"}, {"user", {{"name", "Ann"}}}, {"created_at", "2024-09-04T00:00:00.000Z"}}};
  EXPECT_EQ(state_event_rows(2, states, "x"),
            (std::vector<ActivityRow>{{2, "closed", "2024-09-03 14:43:10.947", "Moritz"},
                                      {2, "reopened", "2024-09-04 00:00:00.000", "Ann"}}));
  const Json milestones = {{{"action", "remove"},
                            {"user", {{"name", "Ann"}}},
                            {"created_at", "2024-09-04T00:00:00.000Z"},
                            {"milestone", nullptr}}};
  EXPECT_EQ(milestone_event_rows(2, milestones, "x"),
            (std::vector<ActivityRow>{{2, "changed milestone", "2024-09-04 00:00:00.000", "Ann"}}));
  EXPECT_TRUE(state_event_rows(2, nullptr, "x").empty());
}

// GitLab writes a null user for a deleted or system actor.
TEST(ResourceEventRows, ANullUserIsTheGhostAndAMissingOneFails) {
  const Json states = {{{"id", 241837962},
                        {"user", nullptr},
                        {"created_at", "2024-09-03T14:43:10.947Z"},
                        {"resource_type", "Issue"},
                        {"resource_id", 152568900},
                        {"state", "closed"}}};
  EXPECT_EQ(state_event_rows(2, states, "x"),
            (std::vector<ActivityRow>{{2, "closed", "2024-09-03 14:43:10.947", "Ghost User"}}));
  const Json milestones = {{{"action", "add"},
                            {"user", nullptr},
                            {"created_at", "2024-09-04T00:00:00.000Z"},
                            {"milestone", {{"id", 3}, {"iid", 1}, {"title", "Sprint 1"}}}}};
  EXPECT_EQ(milestone_event_rows(2, milestones, "x"),
            (std::vector<ActivityRow>{{2, "changed milestone", "2024-09-04 00:00:00.000", "Ghost User"}}));
  Json without_user = states;
  without_user[0].erase("user");
  try {
    state_event_rows(2, without_user, "the state events of issue 2");
    ADD_FAILURE() << "no error";
  } catch (const GitLabError& e) {
    EXPECT_STREQ(e.what(), "the state events of issue 2: field \"user\" is missing");
  }
}

}  // namespace
}  // namespace quarvex
