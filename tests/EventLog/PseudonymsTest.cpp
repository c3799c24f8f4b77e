#include "Quarvex/EventLog/Pseudonyms.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quarvex {
namespace {

// Issue, note and member records as the event log holds them.
Json small_log() {
  return Json::parse(R"({
    "_project_members": [{"id": 1, "username": "ann", "name": "Ann Lee", "public_email": "ann@uni.example",
                          "web_url": "https://gitlab.example/ann", "avatar_url": "https://gitlab.example/u/1/ann.png"}],
    "_issues": [{"_general_info": {"_title": "Bug in parser", "_author": "Ann Lee", "_author_username": "ann",
                                   "_labels": ["bug"], "_participants": ["Ann Lee", "Bo"]},
                 "_issue_notes": [{"_content": "assigned to @ann and @bo. Mail ann@uni.example", "_author": "Bo",
                                   "_author_username": null}]}]})");
}

TEST(Pseudonyms, OnePersonOnePseudonymByNameUsernameOrEMail) {
  Pseudonyms names("key-1");
  names.learn_people(small_log());
  const std::string ann = names.person("ann");
  EXPECT_TRUE(std::regex_match(ann, std::regex("person-[0-9a-f]{8}"))) << ann;
  EXPECT_EQ(names.person("Ann Lee"), ann);
  EXPECT_EQ(names.text("ann@uni.example"), ann);
  EXPECT_NE(names.person("Bo"), ann);
  EXPECT_EQ(names.person("Bo"), names.person("Bo"));
}

TEST(Pseudonyms, StableForOneKeyAndDifferentUnderAnother) {
  Pseudonyms first("key-1"), again("key-1"), other("key-2");
  for (Pseudonyms* names : {&first, &again, &other}) names->learn_people(small_log());
  EXPECT_EQ(first.person("Ann Lee"), again.person("ann"));
  EXPECT_NE(first.person("ann"), other.person("ann"));
  // Without the key a known name's plain hash says nothing.
  EXPECT_NE(first.person("ann"), Pseudonyms("").person("ann"));
}

TEST(Pseudonyms, ReplacesPeopleAndMentionsThroughoutAndLeavesOtherTexts) {
  Pseudonyms names("key-1");
  const Json log = small_log();
  names.learn_people(log);
  const Json out = names.json(log);
  const std::string ann = names.person("ann"), bo = names.person("Bo");
  const Json& issue = out["_issues"][0];
  EXPECT_EQ(issue["_general_info"]["_author"], ann);
  EXPECT_EQ(issue["_general_info"]["_author_username"], ann);
  EXPECT_EQ(issue["_general_info"]["_participants"], Json::array({ann, bo}));
  EXPECT_EQ(issue["_general_info"]["_title"], "Bug in parser");
  EXPECT_EQ(issue["_general_info"]["_labels"], Json::array({"bug"}));
  // "@bo." ends a sentence; an e-mail address inside a text is no mention.
  EXPECT_EQ(issue["_issue_notes"][0]["_content"],
            "assigned to @" + ann + " and @" + names.person("bo") + ". Mail ann@uni.example");
  EXPECT_EQ(out["_project_members"][0]["public_email"], ann);
  EXPECT_EQ(out["_project_members"][0]["web_url"], ann);
  EXPECT_EQ(out["_project_members"][0]["avatar_url"], ann);
  EXPECT_EQ(out["_project_members"][0]["id"], 1);
  EXPECT_EQ(out.dump().find("Ann Lee"), std::string::npos);
}

TEST(Pseudonyms, MentionEdgeCases) {
  Pseudonyms names("k");
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"@ann", "@" + names.person("ann")},
      {"(@ann)", "(@" + names.person("ann") + ")"},
      {"cc @a_b-c.d, thanks", "cc @" + names.person("a_b-c.d") + ", thanks"},
      {"x@y", "x@y"},
      {"@ alone", "@ alone"},
      {"trailing @", "trailing @"},
  };
  for (const auto& c : cases) EXPECT_EQ(names.text(c.text), c.expected) << c.text;
}

// The object-centric log's user objects are "user:" and the person's name.
TEST(Pseudonyms, UserObjectIdsOfKnownPeople) {
  Pseudonyms names("k");
  names.learn_people(Json::parse(R"({"name": "Ann Lee", "username": "ann"})"));
  EXPECT_EQ(names.text("user:Ann Lee"), "user:" + names.person("ann"));
  EXPECT_EQ(names.text("user:Nobody Known"), "user:Nobody Known");
  EXPECT_EQ(names.text("label:Ann Lee"), "label:Ann Lee");
}

}  // namespace
}  // namespace quarvex
