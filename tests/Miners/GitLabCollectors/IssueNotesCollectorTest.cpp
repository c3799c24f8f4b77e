#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/IssueNotesCollector.hpp"
#include "Quarvex/Miners/GitLabCollectors/LabelsCollector.hpp"
#include "Quarvex/Utils/Mentions.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

const std::vector<GlLabelModel> kLabels = {GlLabelModel(12, "Urgent"), GlLabelModel(15, "Doing")};

// The parser's answer written as "activity|content" entries; content "=" stands for the body.
std::vector<std::string> outcome(bool system, const std::string& body) {
  ParsedActivity parsed = parse_activity(Json{{"system", system}, {"body", body}}, kLabels, "note");
  std::vector<std::string> out;
  if (auto* text = std::get_if<std::string>(&parsed)) out.push_back(*text + "|=");
  if (auto* labels = std::get_if<std::vector<GlLabelModel>>(&parsed)) {
    for (const auto& label : *labels) out.push_back(label.name() + "|=");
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
  EXPECT_EQ(find_mentions("@ab\xff" "cd"), (std::vector<std::string>{"@ab"}));
}

TEST(LabelsCollector, FindsLabelsInTheOrderOfTheIds) {
  std::vector<GlLabelModel> labels = {GlLabelModel(1, "a"), GlLabelModel(2, "b"), GlLabelModel(1, "c")};
  std::vector<std::string> names;
  for (const auto& label : find_label_name(labels, {2, 1, 7, 2})) names.push_back(label.name());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "b"}));
}

}  // namespace
}  // namespace quarvex
