#include <gtest/gtest.h>

#include <map>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/PeopleFigures.hpp"

namespace quarvex {
using namespace test_support;

namespace {

Json members() {
  return Json::array({{{"username", "ann"}, {"name", "Ann A"}},
                      {{"username", "bob"}, {"name", "Bob B"}},
                      {{"username", "ümit"}, {"name", "Ümit Ü"}}});
}

// The user-event statistic over the events and issues, members as above.
Json user_events(const Json& events, const Json& issues, const Json& commits = Json::array()) {
  ProjectMembersCollector collector(members());
  return people_figures::issue_user_event_analysis(events, issues, commits, collector);
}

// One user's counts in one statistic, or null when the user is not listed.
Json counts(const Json& statistic, const std::string& user) {
  for (const auto& entry : statistic) {
    if (entry["name"] != user) continue;
    Json values = Json::array();
    for (const auto& element : entry["series"]) values.push_back(element["value"]);
    return values;
  }
  return nullptr;
}

}  // namespace

TEST(PeopleFigures, ParticipationCountsIssuesPerNameWithNumberForms) {
  Json two = people_figures::issue_participation_analysis(Json::array(
      {issue({{"_participants", Json::array({"B", "A"})}}), issue({{"_participants", Json::array({"B"})}})}));
  EXPECT_EQ(two.dump(), R"({"_user_participation":[{"name":"A","value":1},{"name":"B","value":2}],)"
                        R"("_median_participation":1.5,"_mean_participation":1.5})");
  Json three = people_figures::issue_participation_analysis(
      Json::array({issue({{"_participants", Json::array({"a"})}}), issue({{"_participants", Json::array({"a", "b"})}}),
                   issue({{"_participants", Json::array({"a", "b", "c", "d"})}})}));
  EXPECT_EQ(three["_median_participation"].dump(), "2");
  EXPECT_EQ(three["_mean_participation"].dump(), "2.33");
  Json even = people_figures::issue_participation_analysis(Json::array(
      {issue({{"_participants", Json::array({"a", "b"})}}), issue({{"_participants", Json::array({"a", "b"})}})}));
  EXPECT_EQ(even["_median_participation"].dump(), "2.0");
  EXPECT_EQ(even["_mean_participation"].dump(), "2");
}

TEST(PeopleFigures, EventsCountOpenedClosedAndIssueComments) {
  Json events = Json::array({
      event("opened", "Issue", "Ann A"),
      event("closed", "Issue", "Ann A"),
      event("commented on", "Note", "Bob B", "Issue"),
      event("commented on", "DiscussionNote", "Bob B", "Issue"),
      event("commented on", "Note", "Cem", "MergeRequest"),  // not an issue comment
      event("updated", "Issue", "Dora"),                     // known, counts nothing
      event("pushed to", nullptr, "Eve", nullptr, "main", 2),
  });
  Json result = user_events(events, Json::array());
  EXPECT_EQ(result["_statistic_open_closed_comment"].dump(),
            R"([{"name":"Ann A","series":[{"name":"opened","value":1},{"name":"closed","value":1},)"
            R"({"name":"commented on","value":0}]},{"name":"Bob B","series":[{"name":"opened","value":0},)"
            R"({"name":"closed","value":0},{"name":"commented on","value":2}]}])");
  EXPECT_EQ(result["_statistic_pushed_commit"], Json::array());
  EXPECT_EQ(result["_statistic_assignment_mentioned"], Json::array());
  EXPECT_EQ(result["_other_users_found"], Json::array());
}

TEST(PeopleFigures, MentionsOfMembersNonMembersDottedNamesAndMail) {
  Json issues = Json::array({issue({}, {note("commented on", "2024-01-01 00:00:00.000",
                                             "@ann and @ann again, @carl twice @carl, @bob.smith, "
                                             "write to x@ümit or @ann-marie @Ann")})});
  Json result = user_events(Json::array(), issues);
  EXPECT_EQ(counts(result["_statistic_assignment_mentioned"], "Ann A"), Json::array({0, 0, 3}));
  EXPECT_EQ(counts(result["_statistic_assignment_mentioned"], "Bob B"), Json::array({0, 0, 1}));
  EXPECT_EQ(counts(result["_statistic_assignment_mentioned"], "Ümit Ü"), Json::array({0, 0, 1}));
  EXPECT_EQ(result["_other_users_found"], Json::array({"carl", "Ann"}));
}

TEST(PeopleFigures, AssignmentCreditsFollowTheFirstAssignmentFlag) {
  struct Case {
    const char* what;
    Json events;
    Json issue;
    std::map<std::string, Json> expected;  // user -> assigned/unassigned/mentioned, null = not listed
  };
  const Json bob_known = Json::array({event("opened", "Issue", "Bob B")});
  const Case cases[] = {
      {"assignee credited at creation when already known",
       bob_known,
       issue({{"_assigne", assignee("Bob B")}}, {note("commented on", "2024-01-01 00:00:00.000", "hi")}),
       {{"Bob B", Json::array({1, 0, 0})}}},
      {"an assignee not known yet is not credited",
       Json::array(),
       issue({{"_assigne", assignee("Bob B")}}, {note("commented on")}),
       {{"Bob B", nullptr}}},
      {"an assigned issue without notes credits nobody",
       bob_known,
       issue({{"_assigne", assignee("Bob B")}}),
       {{"Bob B", Json::array({0, 0, 0})}}},
      {"assigned to a non-member clears the flag in an assigned issue",
       bob_known,
       issue({{"_assigne", assignee("Bob B")}}, {note("assigned to", "2024-01-01 00:00:00.000", "@nobody")}),
       {{"Bob B", Json::array({0, 0, 0})}}},
      {"a non-member leaves the flag alone in an unassigned issue",
       bob_known,
       issue({}, {note("assigned to", "2024-01-01 00:00:00.000", "@nobody"),
                  note("unassigned", "2024-01-01 00:00:00.000", "@ann")}),
       {{"Ann A", Json::array({1, 1, 0})}}},
      {"a first unassignment credits both",
       Json::array(),
       issue({}, {note("unassigned", "2024-01-01 00:00:00.000", "@ann"),
                  note("assigned to", "2024-01-01 00:00:00.000", "@bob")}),
       {{"Ann A", Json::array({1, 1, 0})}, {"Bob B", Json::array({1, 0, 0})}}},
      {"after an assignment the assignee is not credited again",
       bob_known,
       issue({{"_assigne", assignee("Bob B")}}, {note("assigned to", "2024-01-01 00:00:00.000", "@ann")}),
       {{"Ann A", Json::array({1, 0, 0})}, {"Bob B", Json::array({0, 0, 0})}}},
  };
  for (const auto& c : cases) {
    Json result = user_events(c.events, Json::array({c.issue}));
    for (const auto& [user, expected] : c.expected) {
      Json actual = counts(result["_statistic_assignment_mentioned"], user);
      if (expected.is_array() && expected == Json::array({0, 0, 0})) {
        EXPECT_TRUE(actual.is_null()) << c.what << ": " << user << " has only zeros and is left out";
      } else {
        EXPECT_EQ(actual, expected) << c.what << ": " << user;
      }
    }
  }
}

TEST(PeopleFigures, CommitsCountUnderTheGitAuthorName) {
  Json commits = Json::array({{{"author_name", "ann"}}, {{"author_name", "Ann A"}}, {{"author_name", "ann"}}});
  Json result = user_events(Json::array({event("opened", "Issue", "Ann A")}), Json::array(), commits);
  EXPECT_EQ(result["_statistic_pushed_commit"].dump(), R"([{"name":"Ann A","series":[{"name":"committed","value":1}]},)"
                                                       R"({"name":"ann","series":[{"name":"committed","value":2}]}])");
}

TEST(PeopleFigures, AssignmentCounts) {
  Json issues = Json::array({
      issue({{"_assigne", assignee("Bob")}}),                // still assigned
      issue({}, {note("unassigned"), note("assigned to")}),  // were and were un-assigned
      issue({}, {note("assigned to"), note("unassigned")}),  // were assigned only
      issue(),                                               // never
      issue({}, {note("commented on")}),                     // never
  });
  EXPECT_EQ(Json(people_figures::assignment_analysis(issues)).dump(),
            R"({"_are_still_assigned":1,"_were_assigned":3,"_were_unassigned":1,"_never_assigned":2})");
  EXPECT_EQ(Json(people_figures::assignment_analysis(Json::array())).dump(),
            R"({"_are_still_assigned":0,"_were_assigned":0,"_were_unassigned":0,"_never_assigned":0})");
}
}  // namespace quarvex
