#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Quarvex/EventLog/ocelCreator.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "support/ErrorText.hpp"
#include "support/StandardLogs.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

const OcelMilestone kV1{11, 1, "v1", "active", "2024-05-01T08:00:00.000Z"};
const OcelMilestone kUnused{12, 2, "v2", "closed", "2024-06-01T10:00:00.000+02:00"};

std::vector<OcelIssue> sample_issues() {
  OcelIssue three{3, "Export fails", {"bug"}, kV1, {}};
  three.events = {
      {{3, "created", "2024-05-06 07:15:30.123", "Zo\u00eb"}, std::nullopt, std::nullopt, std::nullopt},
      {{3, "bug", "2024-05-06 07:16:00.000", "Zo\u00eb"}, "bug", std::nullopt, std::nullopt},
      {{3, "created merge request", "2024-05-06 09:00:00.000", "Ann"}, std::nullopt, std::nullopt, 7},
      {{3, "reopened", "2024-05-08 00:00:00.000", "Ann"}, std::nullopt, std::nullopt, std::nullopt},
      {{3, "closed via merge request !7", "2024-05-07 12:00:00.000", "Ann"}, std::nullopt, std::nullopt, std::nullopt},
      // a milestone that the project's list does not hold, as its event named it
      {{3, "changed milestone", "2024-05-06 08:00:00.000", "Ann"},
       std::nullopt,
       OcelMilestone{40, std::nullopt, "group goal", "active", "2024-05-01T08:00:00Z"},
       std::nullopt},
  };
  OcelIssue quiet{5, "No rows", {}, std::nullopt, {}};
  return {three, quiet};
}

std::string ocel_of(const std::vector<OcelIssue>& issues, const std::vector<OcelMilestone>& milestones) {
  std::ostringstream out;
  OcelCreator::write_log(out, milestones, issues.size(), [&](std::size_t i) { return issues[i]; });
  return out.str();
}

const Json* find_by_id(const Json& list, const std::string& id) {
  for (const Json& item : list) {
    if (item.at("id") == id) return &item;
  }
  return nullptr;
}

std::map<std::string, std::string> relationships_of(const Json& item) {
  std::map<std::string, std::string> by_qualifier;
  for (const Json& link : item.at("relationships")) by_qualifier[link.at("qualifier")] = link.at("objectId");
  return by_qualifier;
}

TEST(OcelEventLog, EachRowIsAnEventOfItsIssueActorAndTheObjectsItNames) {
  const std::vector<OcelIssue> issues = sample_issues();
  const Json log = Json::parse(ocel_of(issues, {kV1, kUnused}));

  ASSERT_EQ(log.at("events").size(), 6u);
  std::set<std::string> event_ids;
  for (const Json& event : log.at("events")) event_ids.insert(event.at("id"));
  EXPECT_EQ(event_ids.size(), 6u);
  const Json& label_event = log.at("events")[1];
  EXPECT_EQ(label_event.at("id"), "event:3:2");
  EXPECT_EQ(label_event.at("type"), "added label");
  EXPECT_EQ(label_event.at("time"), "2024-05-06T07:16:00.000+00:00");
  EXPECT_EQ(
      relationships_of(label_event),
      (std::map<std::string, std::string>{{"issue", "issue:3"}, {"actor", "user:Zo\u00eb"}, {"label", "label:bug"}}));
  EXPECT_EQ(relationships_of(log.at("events")[2]).at("merge request"), "merge_request:7");
  EXPECT_EQ(relationships_of(log.at("events")[5]).at("milestone"), "milestone:40");
  EXPECT_EQ(log.at("events")[4].at("type"), "closed via merge request !7");

  std::vector<std::string> object_ids;
  for (const Json& object : log.at("objects")) object_ids.push_back(object.at("id"));
  EXPECT_THAT(object_ids, UnorderedElementsAre("issue:3", "issue:5", "user:Ann", "user:Zo\u00eb", "label:bug",
                                               "milestone:11", "milestone:12", "milestone:40", "merge_request:7"));

  // The state over time, in time order though the rows are not: opened, closed, reopened.
  const Json& issue = *find_by_id(log.at("objects"), "issue:3");
  std::vector<std::string> states;
  for (const Json& attribute : issue.at("attributes")) {
    if (attribute.at("name") == "state")
      states.push_back(attribute.at("value").get<std::string>() + "@" + attribute.at("time").get<std::string>());
  }
  EXPECT_THAT(states, ElementsAre("opened@2024-05-06T07:15:30.123+00:00", "closed@2024-05-07T12:00:00.000+00:00",
                                  "opened@2024-05-08T00:00:00.000+00:00"));
  EXPECT_EQ(relationships_of(issue),
            (std::map<std::string, std::string>{
                {"author", "user:Zo\u00eb"}, {"label", "label:bug"}, {"milestone", "milestone:11"}}));
  const Json& unused = *find_by_id(log.at("objects"), "milestone:12");
  EXPECT_EQ(unused.at("attributes")[1],
            (Json{{"name", "state"}, {"value", "closed"}, {"time", "2024-06-01T08:00:00.000+00:00"}}));

  std::vector<std::string> object_types;
  for (const Json& type : log.at("objectTypes")) object_types.push_back(type.at("name"));
  EXPECT_THAT(object_types, ElementsAre("issue", "user", "label", "milestone", "merge request"));
}

TEST(OcelEventLog, WrittenLogsMeetTheStandard) {
  if (const auto reason = test_support::standards_unavailable()) GTEST_SKIP() << *reason;
  TempDir dir;
  OcelIssue odd{9, "Broken \xff text", {"a \"quoted\" label"}, std::nullopt, {}};
  odd.events = {
      {{9, "created", "2024-05-06 07:15:30.123", "A\tB"}, std::nullopt, std::nullopt, std::nullopt},
      {{9, "a \"quoted\" label", "2024-05-06 07:15:30.123", "A\tB"}, "a \"quoted\" label", std::nullopt, std::nullopt}};
  const struct {
    const char* what;
    std::vector<OcelIssue> issues;
    std::vector<OcelMilestone> milestones;
  } cases[] = {
      {"issues naming every kind of object", sample_issues(), {kV1, kUnused}},
      {"no issues, no milestones", {}, {}},
      {"broken UTF-8, quotes and tabs", {odd}, {}},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "log.jsonocel", std::ios::trunc) << ocel_of(c.issues, c.milestones);
    EXPECT_EQ(test_support::ocel_problems(dir / "log.jsonocel"), "") << c.what;
  }
}

// The checks beyond the JSON schema catch what the standard forbids and the schema lets through.
TEST(OcelEventLog, TheStandardCheckRefusesWhatTheSchemaAlonePasses) {
  if (const auto reason = test_support::standards_unavailable()) GTEST_SKIP() << *reason;
  TempDir dir;
  const std::string good = ocel_of(sample_issues(), {kV1});
  const struct {
    const char* what;
    std::string from;
    std::string to;
  } cases[] = {
      {"a relationship to a missing object", "\"objectId\":\"label:bug\"", "\"objectId\":\"label:gone\""},
      {"an undeclared event type", "\"type\":\"reopened\"", "\"type\":\"reopened later\""},
      {"an undeclared object type", "\"type\":\"label\"", "\"type\":\"tag\""},
      {"an undeclared attribute", "{\"name\":\"title\",\"value\":\"v1\"", "{\"name\":\"titel\",\"value\":\"v1\""},
      {"a time that is not RFC 3339", "\"2024-05-06T07:16:00.000+00:00\"", "\"2024-05-06 07:16:00\""},
      {"an id twice", "\"id\":\"event:3:2\"", "\"id\":\"event:3:1\""},
      {"an integer attribute that is no integer", "\"value\":\"7\"", "\"value\":\"seven\""},
      {"a value that is no string", "\"value\":\"7\"", "\"value\":7"},
  };
  std::ofstream(dir / "good.jsonocel") << good;
  ASSERT_EQ(test_support::ocel_problems(dir / "good.jsonocel"), "");
  for (const auto& c : cases) {
    std::string bad = good;
    ASSERT_NE(bad.find(c.from), std::string::npos) << c.what;
    bad.replace(bad.find(c.from), c.from.size(), c.to);
    std::ofstream(dir / "bad.jsonocel", std::ios::trunc) << bad;
    EXPECT_NE(test_support::ocel_problems(dir / "bad.jsonocel"), "") << c.what;
  }
}

TEST(OcelEventLog, TheFileGoesBesideTheOtherLogsAndABadTimeNamesTheIssue) {
  TempDir dir{TempDir::Enter::yes};
  test_support::RecordingProgress progress;
  OcelCreator ocel;
  const std::vector<OcelMilestone> milestones;
  const FileToWrite file =
      ocel.event_log_ocel("Event_Logs_empty_7", milestones, 0, [](std::size_t) { return OcelIssue(); });
  write_file_atomically(file.path, file.write);
  EXPECT_EQ(file.path, dir / "AnalysisResults/Event_Logs/ocel/Event_Logs_empty_7.jsonocel");
  EXPECT_EQ(progress.lines, (std::vector<std::string>{"saving ocel file at " + file.path.string()}));
  const Json empty = Json::parse(test_support::read_file(file.path));
  EXPECT_EQ(empty.at("events"), Json::array());
  EXPECT_EQ(empty.at("objects"), Json::array());

  OcelIssue bad{9, "t", {}, std::nullopt, {{{9, "created", "2021-05-01T10:30:45Z", "Ann"}, {}, {}, {}}}};
  const std::string error = test_support::error_of([&] { ocel_of({bad}, {}); });
  EXPECT_THAT(error, HasSubstr("\"2021-05-01T10:30:45Z\""));
  EXPECT_THAT(error, HasSubstr("issue 9"));
}

}  // namespace
}  // namespace quarvex
