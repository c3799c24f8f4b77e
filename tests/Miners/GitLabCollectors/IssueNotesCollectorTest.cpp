#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/Miners/GitLabCollectors/IssueNotesCollector.hpp"
#include "Quarvex/Miners/GitLabCollectors/LabelsCollector.hpp"
#include "Quarvex/Miners/StoredIssues.hpp"
#include "Quarvex/Utils/Mentions.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

const std::vector<GlLabelModel> kLabels = {GlLabelModel(12, "Urgent"), GlLabelModel(15, "Doing")};

// The parser's answer written as "activity|content" entries; content "=" stands for the body.
std::vector<std::string> outcome(bool system, const std::string& body,
                                 const std::vector<GlLabelModel>& labels = kLabels) {
  ParsedActivity parsed = parse_activity(Json{{"system", system}, {"body", body}}, labels, "note");
  std::vector<std::string> out;
  if (auto* text = std::get_if<std::string>(&parsed)) out.push_back(*text + "|=");
  if (auto* added = std::get_if<std::vector<GlLabelModel>>(&parsed)) {
    for (const auto& label : *added) out.push_back(label.name() + "|=");
  }
  if (auto* halves = std::get_if<std::vector<GlAssignmentTypeModel>>(&parsed)) {
    for (const auto& half : *halves) out.push_back(half.action() + "|" + half.body());
  }
  if (std::holds_alternative<std::monostate>(parsed)) out.push_back("(dropped)");
  return out;
}

struct Case {
  bool system;
  std::string body;
  std::vector<std::string> expected;
};

TEST(ActivityParser, ClassifiesTypicalNotes) {
  const Case cases[] = {
      {false, "Looks good @bob", {"commented on|="}},
      {false, "added ~12 and removed stuff", {"commented on|="}},
      {true, "assigned to @alice", {"assigned to|="}},
      {true, "unassigned @bob", {"unassigned|="}},
      {true,
       "assigned to @alice and unassigned @bob",
       {"unassigned|unassigned @bob", "assigned to|assigned to @alice"}},
      {true, "assigned to @john.doe and unassigned @bob", {"assigned to|="}},
      {true,
       "assigned to @J\u00fcrgen_2 and unassigned @\u0436\u0435\u043d\u044f",
       {"unassigned|unassigned @\u0436\u0435\u043d\u044f", "assigned to|assigned to @J\u00fcrgen_2"}},
      {true, "added ~12 ~15 labels", {"Urgent|=", "Doing|="}},
      {true, "added ~15 ~12 ~15 labels", {"Doing|=", "Urgent|=", "Doing|="}},
      {true, "added ~12 label and removed ~15 label", {"Urgent|="}},
      {true, "added ~99 label", {}},
      {true, "added ~\"Needs review\" label", {}},
      {true, "removed ~12 label", {"(dropped)"}},
      {true, "removed milestone", {"(dropped)"}},
      {true, "changed title from removed to kept", {"(dropped)"}},
      {true, "changed milestone to %3", {"changed milestone|="}},
      {true, "marked the task Write docs as completed", {"marked the task|="}},
      {true, "marked the checklist item **Write docs** as completed", {"marked the task|="}},
      {true, "marked the checklist item Write docs as incomplete", {"marked the task|="}},
      // Still below "assigned to" in the table, as the task it replaces.
      {true, "assigned to @alice and marked the checklist item x as completed", {"assigned to|="}},
      {true, "added 2h of time spent", {"time spent|="}},
      {true, "changed time estimate to 3h", {"changed time estimate|="}},
      {true, "mentioned in commit 1a2b3c", {"mentioned in commit|="}},
      {true, "mentioned in issue #4", {"mentioned in issue|="}},
      {true, "mentioned in merge request !7", {"mentioned in merge request|="}},
      // "changed milestone" comes before "assigned to" in the table.
      {true, "assigned to @alice and changed milestone to %1", {"changed milestone|="}},
      {true, "closed", {"closed|="}},
      {true, "marked this issue as related to #3", {"marked this issue as related to #3|="}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.system, c.body), c.expected) << c.body;
  }
}

// System notes as servers before late 2016 wrote them, from recorded answers and that era's source.
TEST(ActivityParser, ReadsOlderWordingsAsTheirCurrentForms) {
  const std::vector<GlLabelModel> labels = {GlLabelModel(392754, "danger"), GlLabelModel(1, "bug"),
                                            GlLabelModel(2, "ui"), GlLabelModel(5, "docs")};
  const Case cases[] = {
      {true, "Added ~392754 label", {"danger|="}},
      {true, "Added ~1 and removed ~2 ~3 labels", {"bug|="}},
      {true, "Removed ~5 label", {"(dropped)"}},
      {true, "Mentioned in commit 47d475d8625424bd37efd27f7097354306842b93", {"mentioned in commit|="}},
      {true, "Status changed to closed", {"closed|="}},
      {true, "Status changed to reopened", {"reopened|="}},
      {true, "Reassigned to @brad.king", {"assigned to|="}},
      {true, "Milestone changed to v3.8.0", {"changed milestone|="}},
      {true, "Title changed from **Old** to **New**", {"changed title|="}},
      // Today's forms of these are of no known type: they stay the note's own words.
      {true, "Status changed to merged", {"merged|="}},
      {true, "Status changed to closed by bc17db76", {"Status changed to closed by bc17db76|="}},
      {true,
       "Added 3 commits:\n\n* dd9ed2fe...0e4db308 - 2 commits from branch `master`\n* adae7c38 - Add a",
       {"Added 3 commits:\n\n* dd9ed2fe...0e4db308 - 2 commits from branch `master`\n* adae7c38 - Add a|="}},
      // Only system notes are classified.
      {false, "Added ~392754 label", {"commented on|="}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.system, c.body, labels), c.expected) << c.body;
  }
}

// A note as gitlab.kitware.com sent it (note.kitware-2017), with its author as given.
Json kitware_note(Json author) {
  return {{"attachment", nullptr},
          {"author", std::move(author)},
          {"body", "Mentioned in commit 47d475d8625424bd37efd27f7097354306842b93"},
          {"created_at", "2016-10-04T16:18:57.786-04:00"},
          {"id", 177371},
          {"noteable_id", 20215},
          {"noteable_type", "MergeRequest"},
          {"system", true},
          {"updated_at", "2016-10-04T16:18:57.786-04:00"}};
}

const Json kBradKing = {{"id", 10}, {"name", "Brad King"}, {"state", "active"}, {"username", "brad.king"}};

TEST(NoteRecords, ANullAuthorIsTheGhostAndEitherFlagMarksANoteInternal) {
  Json internal = kitware_note(kBradKing);
  internal["internal"] = true;
  internal["confidential"] = false;
  Json confidential = kitware_note(kBradKing);
  confidential["confidential"] = true;
  Json neither = kitware_note(kBradKing);
  neither["confidential"] = nullptr;
  Json without_username = kitware_note(kBradKing);
  without_username["author"].erase("username");
  const Json notes = {kitware_note(nullptr), internal, confidential, neither, without_username};
  auto records = note_records(notes, kLabels, "the notes of issue 35");
  std::vector<std::string> seen;
  for (const GlNote& note : records) {
    seen.push_back(note.author() + "|" + note.author_username().value_or("(none)") + "|" + (note.internal() ? "internal" : "open") + "|" +
                   note.activity() + "|" + note.timestamp());
  }
  const std::string rest = "|mentioned in commit|2016-10-04 20:18:57.786";
  EXPECT_EQ(seen, (std::vector<std::string>{"Ghost User|ghost|open" + rest, "Brad King|brad.king|internal" + rest,
                                            "Brad King|brad.king|internal" + rest, "Brad King|brad.king|open" + rest,
                                            "Brad King|(none)|open" + rest}));
  // The activity log's rows are read off the stored issue.
  GlIssue issue(35);
  issue.set_issue_notes(records);
  EXPECT_EQ(CsvCreator::rows_of_lines(issue_entry(issue).csv_lines).front(),
            (ActivityRow{35, "mentioned in commit", "2016-10-04 20:18:57.786", "Ghost User"}));
}

TEST(NoteRecords, AMissingAuthorOrAWrongFieldFailsNamingIt) {
  Json without_author = kitware_note(nullptr);
  without_author.erase("author");
  Json bad_username = kitware_note(kBradKing);
  bad_username["author"]["username"] = 7;
  Json bad_flag = kitware_note(kBradKing);
  bad_flag["internal"] = "yes";
  const std::pair<Json, std::string> cases[] = {
      {without_author, "the notes of issue 35: field \"author\" is missing"},
      {bad_username, "the notes of issue 35: field \"username\" is not a text"},
      {bad_flag, "the notes of issue 35: field \"internal\" is not a boolean"},
  };
  for (const auto& [note, message] : cases) {
    try {
      note_records(Json::array({note}), kLabels, "the notes of issue 35");
      ADD_FAILURE() << "no error for " << message;
    } catch (const GitLabError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(ActivityParser, FailsNamingAMissingField) {
  try {
    parse_activity(Json{{"body", "x"}}, kLabels, "the notes of issue 3 of project 42");
    FAIL() << "no error";
  } catch (const GitLabError& e) {
    EXPECT_STREQ(e.what(), "the notes of issue 3 of project 42: field \"system\" is missing");
  }
  EXPECT_THROW(parse_activity(Json{{"system", true}}, kLabels, "note"), GitLabError);
  EXPECT_THROW(parse_activity(Json{{"system", "yes"}, {"body", "x"}}, kLabels, "note"), GitLabError);
}

TEST(Mentions, TakeWordCharactersOfEveryScript) {
  EXPECT_EQ(find_mentions("cc @john.doe, @J\u00fcrgen and @@bob_2 @ x@y"),
            (std::vector<std::string>{"@john", "@J\u00fcrgen", "@bob_2", "@y"}));
  EXPECT_EQ(remove_mentions("cc @john.doe, @J\u00fcrgen and @ @\u0662\u0663!"), "cc .doe,  and @ !");
  EXPECT_EQ(find_mentions("hi @Jürgen and @正男, mail bob@ex-ample.org @_x1"),
            (std::vector<std::string>{"@Jürgen", "@正男", "@ex", "@_x1"}));
  // Bytes that are not UTF-8 end a mention.
  EXPECT_EQ(find_mentions("@ab\xff"
                          "cd"),
            (std::vector<std::string>{"@ab"}));
}

TEST(LabelsCollector, FindsLabelsInTheOrderOfTheIds) {
  std::vector<GlLabelModel> labels = {GlLabelModel(1, "a"), GlLabelModel(2, "b"), GlLabelModel(1, "c")};
  std::vector<std::string> names;
  for (const auto& label : find_label_name(labels, {2, 1, 7, 2})) names.push_back(label.name());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "b"}));
}

}  // namespace
}  // namespace quarvex
