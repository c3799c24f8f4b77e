#include <gtest/gtest.h>

#include "Analysers/AnalysisFixtures.hpp"
#include "Quarvex/Analysers/GitLabAnalyser.hpp"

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
  return GitLabAnalyser::issue_user_event_analysis(event_log(issues, events), commits, collector);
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

TEST(GitLabAnalyserPeople, ParticipationCountsIssuesPerNameWithNumberForms) {
  Json two = GitLabAnalyser::issue_participation_analysis(Json::array(
      {issue({{"_participants", Json::array({"B", "A"})}}), issue({{"_participants", Json::array({"B"})}})}));
  EXPECT_EQ(two.dump(), R"({"_user_participation":[{"name":"A","value":1},{"name":"B","value":2}],)"
                        R"("_median_participation":1.5,"_mean_participation":1.5})");
  Json three = GitLabAnalyser::issue_participation_analysis(
      Json::array({issue({{"_participants", Json::array({"a"})}}), issue({{"_participants", Json::array({"a", "b"})}}),
                   issue({{"_participants", Json::array({"a", "b", "c", "d"})}})}));
  EXPECT_EQ(three["_median_participation"].dump(), "2");
  EXPECT_EQ(three["_mean_participation"].dump(), "2.33");
  Json even = GitLabAnalyser::issue_participation_analysis(
      Json::array({issue({{"_participants", Json::array({"a", "b"})}}), issue({{"_participants", Json::array({"a", "b"})}})}));
  EXPECT_EQ(even["_median_participation"].dump(), "2.0");
  EXPECT_EQ(even["_mean_participation"].dump(), "2");
}

TEST(GitLabAnalyserPeople, EventsCountOpenedClosedAndIssueComments) {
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

TEST(GitLabAnalyserPeople, MentionsOfMembersNonMembersDottedNamesAndMail) {
  Json issues = Json::array({issue({}, {note("commented on", "2024-01-01 00:00:00.000",
                                             "@ann and @ann again, @carl twice @carl, @bob.smith, "
                                             "write to x@ümit or @ann-marie @Ann")})});
  Json result = user_events(Json::array(), issues);
  EXPECT_EQ(counts(result["_statistic_assignment_mentioned"], "Ann A"), Json::array({0, 0, 3}));
  EXPECT_EQ(counts(result["_statistic_assignment_mentioned"], "Bob B"), Json::array({0, 0, 1}));
  EXPECT_EQ(counts(result["_statistic_assignment_mentioned"], "Ümit Ü"), Json::array({0, 0, 1}));
  EXPECT_EQ(result["_other_users_found"], Json::array({"carl", "Ann"}));
}

TEST(GitLabAnalyserPeople, AssignmentCreditsFollowTheFirstAssignmentFlag) {
  struct Case {
    const char* what;
    Json events;
    Json issue;
    std::map<std::string, Json> expected;  // user -> assigned/unassigned/mentioned, null = not listed
  };
  const Json bob_known = Json::array({event("opened", "Issue", "Bob B")});
  const Case cases[] = {
      {"assignee credited at creation when already known", bob_known,
       issue({{"_assigne", assignee("Bob B")}}, {note("commented on", "2024-01-01 00:00:00.000", "hi")}),
       {{"Bob B", Json::array({1, 0, 0})}}},
      {"an assignee not known yet is not credited", Json::array(),
       issue({{"_assigne", assignee("Bob B")}}, {note("commented on")}), {{"Bob B", nullptr}}},
      {"an assigned issue without notes credits nobody", bob_known, issue({{"_assigne", assignee("Bob B")}}),
       {{"Bob B", Json::array({0, 0, 0})}}},
      {"assigned to a non-member clears the flag in an assigned issue", bob_known,
       issue({{"_assigne", assignee("Bob B")}}, {note("assigned to", "2024-01-01 00:00:00.000", "@nobody")}),
       {{"Bob B", Json::array({0, 0, 0})}}},
      {"a non-member leaves the flag alone in an unassigned issue", bob_known,
       issue({}, {note("assigned to", "2024-01-01 00:00:00.000", "@nobody"),
                  note("unassigned", "2024-01-01 00:00:00.000", "@ann")}),
       {{"Ann A", Json::array({1, 1, 0})}}},
      {"a first unassignment credits both", Json::array(),
       issue({}, {note("unassigned", "2024-01-01 00:00:00.000", "@ann"),
                  note("assigned to", "2024-01-01 00:00:00.000", "@bob")}),
       {{"Ann A", Json::array({1, 1, 0})}, {"Bob B", Json::array({1, 0, 0})}}},
      {"after an assignment the assignee is not credited again", bob_known,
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

TEST(GitLabAnalyserPeople, CommitsCountUnderTheGitAuthorName) {
  Json commits = Json::array({{{"author_name", "ann"}}, {{"author_name", "Ann A"}}, {{"author_name", "ann"}}});
  Json result = user_events(Json::array({event("opened", "Issue", "Ann A")}), Json::array(), commits);
  EXPECT_EQ(result["_statistic_pushed_commit"].dump(),
            R"([{"name":"Ann A","series":[{"name":"committed","value":1}]},)"
            R"({"name":"ann","series":[{"name":"committed","value":2}]}])");
}

TEST(GitLabAnalyserPeople, CommitsPerUserAndBranch) {
  UserBranchCommitHelper helper({BranchModel("main", std::nullopt, false, true, 9),
                                 BranchModel("feature%23x", std::nullopt, false, false, 1)});
  Json events = Json::array({
      event("pushed to", nullptr, "Zed", nullptr, "main", 3),
      event("pushed to", nullptr, "Zed", nullptr, "main", 2),
      event("pushed new", nullptr, "Amy", nullptr, "gone", 4),
      event("pushed to", nullptr, "Amy", nullptr, "feature#x", 1),
      event("pushed new", nullptr, "Tag", nullptr, nullptr, nullptr),
      event("opened", "Issue", "Nobody"),
  });
  Json result = GitLabAnalyser::user_branch_commit_analysis(events, helper);
  // The listing's "feature%23x" and the pushes' "feature#x" are one branch, shown by its real name.
  EXPECT_EQ(result.dump(),
            R"([{"user":"Amy","branches":[{"branch_name":"main","commits":0},{"branch_name":"feature#x","commits":1},)"
            R"({"branch_name":"gone","commits":4}]},)"
            R"({"user":"Tag","branches":[{"branch_name":"main","commits":0},{"branch_name":"feature#x","commits":0},)"
            R"({"branch_name":"gone","commits":0}]},)"
            R"({"user":"Zed","branches":[{"branch_name":"main","commits":5},{"branch_name":"feature#x","commits":0},)"
            R"({"branch_name":"gone","commits":0}]}])");
}

TEST(GitLabAnalyserPeople, BranchFiguresTiesAndTheBranchToAnalyse) {
  auto& checkout = RepoCheckoutHelper::get_instance();
  // Ties keep the earlier branch: b over c on commits, e over f on the same instant.
  Json branches = Json::array({branch("a", 5, "2024-01-02T00:00:00.000Z", false, true),
                               branch("b", 9, "2024-01-03T01:00:00.000+01:00"),
                               branch("c", 9, "2024-01-03T00:00:00.000Z", true, nullptr),
                               branch("d", 0, "2024-01-01T00:00:00.000Z", true),
                               branch("e", 3, "2024-01-04T00:00:00.000Z"),
                               branch("f", 1, "2024-01-04T01:00:00.000+01:00")});
  struct Case {
    const char* type;
    std::optional<std::string> selected;
  };
  const Case cases[] = {{"most", "b"}, {"latest", "e"}, {"default", "d"}, {"other", "d"}};
  for (const auto& c : cases) {
    checkout.set_branch_analysis_type(c.type);
    Json result = GitLabAnalyser::branch_analysis(branches);
    EXPECT_EQ(result.dump(), R"({"_total_branches":6,"_default_branch":"d","_commits_on_default":0,)"
                             R"("_merged_into_default":1,"_max_commits_branch":"b","_commits_on_max_branch":9,)"
                             R"("_latest_commits_branch":"e","_commits_on_latest_branch":3})");
    EXPECT_EQ(checkout.get_selected_branch_name(), c.selected) << c.type;
  }

  checkout.set_branch_analysis_type("most");
  Json none_with_commits = GitLabAnalyser::branch_analysis(Json::array({branch("x", 0), branch("y", 0)}));
  EXPECT_EQ(none_with_commits["_max_commits_branch"], "");
  EXPECT_EQ(none_with_commits["_commits_on_max_branch"], 0);
  EXPECT_EQ(checkout.get_selected_branch_name(), "");

  Json empty = GitLabAnalyser::branch_analysis(Json::array());
  EXPECT_EQ(empty.dump(), R"({"_total_branches":0,"_default_branch":null,"_commits_on_default":0,)"
                          R"("_merged_into_default":0,"_max_commits_branch":"","_commits_on_max_branch":0,)"
                          R"("_latest_commits_branch":"","_commits_on_latest_branch":0})");
  checkout.set_branch_analysis_type("default");
  GitLabAnalyser::branch_analysis(Json::array());
  EXPECT_EQ(checkout.get_selected_branch_name(), std::nullopt);
}

}  // namespace quarvex
