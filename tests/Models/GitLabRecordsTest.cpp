#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/Miners/StoredIssues.hpp"
#include "Quarvex/Models/AnalysisModels/GlAssignmentTypeModel.hpp"
#include "Quarvex/Models/GitLabModels/GlLabelModel.hpp"
#include "Quarvex/Models/GitLabModels/GlMemberModel.hpp"
#include "Quarvex/Models/GitLabModels/GlProjectInfos.hpp"
#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"

namespace quarvex {
namespace {

std::string text_of(const auto& record) { return NestedObjectJsonConverter::to_json(record); }

GlGeneralIssueInfo open_issue_without_assignee() {
  return GlGeneralIssueInfo(3, 42, "Board", std::nullopt, "opened", "2020-03-05 10:22:33.123",
                            "2020-03-06 08:00:00.000", std::nullopt, "Ann", 2, false);
}

TEST(GitLabRecords, ProjectWithoutListsHasEmptyIssuesButNullMilestonesAndEvents) {
  EXPECT_EQ(text_of(GlProjectInfos("05/03/2020 09:07")), R"({
    "_analysis_date": "05/03/2020 09:07",
    "_issue_statistics": null,
    "_total_commits": 0,
    "_project_commits": null,
    "_merge_requests_total": 0,
    "_merge_requests_merged": 0,
    "_number_of_labels": 0,
    "_milestone_statistics": null,
    "_user_events_statistic": null,
    "_issues": [],
    "_members": [],
    "_branch_info": [],
    "_gitlab_url": ""
})");
}

TEST(GitLabRecords, ProjectKeysFollowFieldOrderNotArgumentOrder) {
  GlIssue issue(3);
  const Json stats = Json::parse(R"({"statistics":{"counts":{"all":2,"closed":1,"opened":1}}})");
  const Json commits = Json::parse(R"([{"id":"ab12","author_name":"Ann","short_id":"ab"}])");
  const Json members = Json::parse(R"([{"username":"ann","name":"Ann","id":1}])");
  GlProjectInfos project("05/03/2020 09:07", stats, std::vector<GlIssue>{issue}, 17, commits, 5, 4, 3,
                         std::vector<GlMilestoneInfo>{}, std::vector<GlUserEvent>{}, members,
                         {BranchModel("main", "2020-03-05T10:00:00.000+01:00", std::nullopt, true, 9)});
  const Json j = project;
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"_analysis_date", "_issue_statistics", "_total_commits", "_project_commits",
                                            "_merge_requests_total", "_merge_requests_merged", "_number_of_labels",
                                            "_milestone_statistics", "_user_events_statistic", "_issues", "_members",
                                            "_branch_info", "_gitlab_url"}));
  // Raw GitLab values come back exactly as sent, member order included.
  EXPECT_EQ(j["_issue_statistics"].dump(), stats.dump());
  EXPECT_EQ(j["_project_commits"].dump(), commits.dump());
  EXPECT_EQ(j["_members"].dump(), members.dump());
  EXPECT_EQ(j["_issues"][0]["_issue_id"], 3);
  EXPECT_EQ(j["_total_commits"], 17);
  EXPECT_EQ(j["_merge_requests_total"], 5);
  EXPECT_EQ(j["_merge_requests_merged"], 4);
  EXPECT_EQ(j["_number_of_labels"], 3);
  EXPECT_EQ(j["_milestone_statistics"], Json::array());
  EXPECT_EQ(
      j["_branch_info"][0].dump(),
      R"({"_name":"main","_last_updated":"2020-03-05T10:00:00.000+01:00","_merged":null,"_default":true,"_commits":9})");
}

TEST(GitLabRecords, OpenIssueWithoutAssigneeStoresNoAssigneAndNullClosingTime) {
  GlGeneralIssueInfo info(3, 42, "Board", std::nullopt, "opened", "2020-03-05 10:22:33.123", "2020-03-06 08:00:00.000",
                          std::nullopt, "Ann", 2, false, 0, 0, {"bug", "UI"}, {"Ann", "Bob"}, NO_ASSIGNE, false);
  EXPECT_EQ(text_of(info), R"({
    "_iid": 3,
    "_project_id": 42,
    "_title": "Board",
    "_description": null,
    "_state": "opened",
    "_creation_time": "2020-03-05 10:22:33.123",
    "_update_time": "2020-03-06 08:00:00.000",
    "_closing_time": null,
    "_author": "Ann",
    "_notes_count": 2,
    "_has_tasks": false,
    "_total_tasks": 0,
    "_completed_tasks": 0,
    "_labels": [
        "bug",
        "UI"
    ],
    "_participants": [
        "Ann",
        "Bob"
    ],
    "_assigne": "No assigne",
    "_milestone_assigned": false,
    "_issue_type": "issue",
    "_confidential": false,
    "_weight": null,
    "_time_stats": null,
    "_assignees": [],
    "_closed_by": null,
    "_due_date": null,
    "_milestone_title": null,
    "_author_username": null,
    "_author_id": null,
    "_assignee_usernames": [],
    "_assignee_ids": [],
    "_web_url": null
})");
}

TEST(GitLabRecords, IssueWithAssigneeKeepsTheWholeObject) {
  const Json assignee = Json::parse(R"({"username":"bob","name":"Bob","id":7,"state":"active"})");
  GlGeneralIssueInfo info(4, 42, "Fix", "Steps", "closed", "2020-03-05 10:22:33.123", "2020-03-06 08:00:00.000",
                          "2020-03-06 08:00:00.000", "Ann", 0, true, 3, 1, {}, {}, assignee, true);
  const Json j = info;
  EXPECT_EQ(j["_assigne"].dump(), assignee.dump());
  EXPECT_EQ(j["_closing_time"], "2020-03-06 08:00:00.000");
  EXPECT_EQ(j["_description"], "Steps");
  EXPECT_EQ(j["_labels"], Json::array());
  EXPECT_EQ(j["_total_tasks"], 3);
  EXPECT_EQ(j["_completed_tasks"], 1);
  EXPECT_EQ(j["_milestone_assigned"], true);
  // Defaults of the trailing arguments.
  EXPECT_EQ(Json(open_issue_without_assignee())["_assigne"], "");
}

TEST(GitLabRecords, IssueWritesItsIdFirstAndUnsetPartsAsNull) {
  GlIssue issue(3);
  EXPECT_EQ(text_of(issue), R"({
    "_issue_id": 3,
    "_general_info": null,
    "_issue_notes": null,
    "_issue_label_events": null,
    "_issue_state_events": null,
    "_issue_milestone_events": null,
    "_issue_label_changes": null
})");
  issue.set_general_info(open_issue_without_assignee());
  issue.set_issue_notes(
      {GlNote("a \"quoted\" body", 11, "2020-03-05 10:22:33.123", "Bob", "commented on", "bob", true)});
  issue.set_issue_label_events({GlLabelEvent("bug", 5, "Ann", "2020-03-05 11:00:00.000", "add")});
  const Json j = issue;
  EXPECT_EQ(j["_general_info"]["_iid"], 3);
  EXPECT_EQ(j["_issue_notes"].dump(4), R"([
    {
        "_content": "a \"quoted\" body",
        "_notes_id": 11,
        "_timestamp": "2020-03-05 10:22:33.123",
        "_author": "Bob",
        "_activity": "commented on",
        "_author_username": "bob",
        "_internal": true
    }
])");
  EXPECT_EQ(
      j["_issue_label_events"][0].dump(),
      R"({"_label_name":"bug","_label_id":5,"_author":"Ann","_timestamp":"2020-03-05 11:00:00.000","_action":"add"})");
  EXPECT_EQ(Json(GlLabelEvent("(deleted label)", std::nullopt, "Ann", "t", "add"))["_label_id"], nullptr);
}

// Records stored before a key was added lack it at the end; they still have the record's form.
TEST(GitLabRecords, AStoredRecordMayLackOnlyItsTrailingLaterKeys) {
  const Json current = GlNote("hi", 1, "2020-03-05 10:00:00.000", "Ann", "commented on", "ann", false);
  Json without_both = current;
  without_both.erase("_author_username");
  without_both.erase("_internal");
  Json without_last = current;
  without_last.erase("_internal");
  Json without_middle = current;
  without_middle.erase("_author_username");
  Json without_older = current;
  without_older.erase("_activity");
  Json extra = current;
  extra["_more"] = 1;
  EXPECT_TRUE(matches_fields<GlNote>(current));
  EXPECT_TRUE(matches_fields<GlNote>(without_both));
  EXPECT_TRUE(matches_fields<GlNote>(without_last));
  EXPECT_FALSE(matches_fields<GlNote>(without_middle));
  EXPECT_FALSE(matches_fields<GlNote>(without_older));
  EXPECT_FALSE(matches_fields<GlNote>(extra));
  Json issue = GlIssue(3);
  EXPECT_TRUE(matches_fields<GlIssue>(issue));
  issue.erase("_issue_label_changes");
  EXPECT_TRUE(matches_fields<GlIssue>(issue));
  issue.erase("_issue_milestone_events");
  EXPECT_FALSE(matches_fields<GlIssue>(issue));
}

TEST(GitLabRecords, MilestoneKeepsTheMisspelledAssignedIssuesKey) {
  GlMilestoneInfo milestone(12, 42, "Sprint 1", "active", "2020-03-05T10:00:00.000+01:00",
                            "2020-03-06T10:00:00.000+01:00", "2020-03-20", std::nullopt, 4, 3);
  EXPECT_EQ(text_of(milestone), R"({
    "_id": 12,
    "_project_id": 42,
    "_title": "Sprint 1",
    "_state": "active",
    "_created_at": "2020-03-05T10:00:00.000+01:00",
    "_updated_at": "2020-03-06T10:00:00.000+01:00",
    "_due_date": "2020-03-20",
    "_start_date": null,
    "_assigend_issues": 4,
    "_iid": 3
})");
}

TEST(GitLabRecords, UserEventsOfPushesAndOtherActions) {
  GlUserEvent push("pushed to", std::nullopt, "branch", "2020-03-05T10:00:00.000Z", "Ann", std::nullopt, "main", 3);
  EXPECT_EQ(text_of(push), R"({
    "_action_name": "pushed to",
    "_target_type": null,
    "_ref_type": "branch",
    "_timestamp": "2020-03-05T10:00:00.000Z",
    "_author": "Ann",
    "_noteable_type": null,
    "_branch": "main",
    "_commit_count": 3
})");
  // As the miner builds a tag push or a comment: no branch data, commit count null.
  GlUserEvent comment("commented on", "Note", std::nullopt, "2020-03-05T10:00:00.000Z", "Bob", "Issue", std::nullopt,
                      std::nullopt);
  EXPECT_EQ(Json(comment)["_noteable_type"], "Issue");
  EXPECT_TRUE(Json(comment)["_commit_count"].is_null());
  // Left out, the commit count is 0.
  EXPECT_EQ(Json(GlUserEvent("opened", "Issue", std::nullopt, "t", "Bob"))["_commit_count"], 0);
}

TEST(GitLabRecords, TransferRecordsCarryWhatCollectorsHandOver) {
  GlIssue issue(3);
  issue.set_issue_notes({GlNote("hi", 1, "2020-03-05 10:00:00.000", "Ann", "commented on", "ann", false)});
  ASSERT_TRUE(issue.issue_notes().has_value());
  EXPECT_EQ(issue.issue_notes()->at(0).content(), "hi");
  // The activity log's row is read off the record.
  EXPECT_EQ(CsvCreator::rows_of_lines(issue_entry(issue).csv_lines),
            (std::vector<ActivityRow>{{3, "commented on", "2020-03-05 10:00:00.000", "Ann"}}));

  EXPECT_EQ(text_of(GlAssignmentTypeModel()), "{\n    \"_action\": \"\",\n    \"_body\": \"\"\n}");
  GlLabelModel label(5, "bug");
  GlMemberModel member("ann", "Ann Smith");
  EXPECT_EQ(label.id(), 5);
  EXPECT_EQ(label.name(), "bug");
  EXPECT_EQ(member.username(), "ann");
  EXPECT_EQ(member.name(), "Ann Smith");
}

}  // namespace
}  // namespace quarvex
