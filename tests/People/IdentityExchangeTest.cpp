#include "Quarvex/People/IdentityExchange.hpp"

#include <gtest/gtest.h>

namespace quarvex::identities {
namespace {

Inputs team() {
  Inputs in;
  in.accounts = {{"alee", 2, "Anna Lee", "anna@uni.example"}, {"bkim", 3, "Bo Kim", ""}};
  GitIdentity a{"Anna Lee", "anna@uni.example", 9}, b{"anna", "anna@uni.example", 2}, c{"Bo Kim", "bo@home.example", 4},
      d{"bo", "bo@laptop.local", 1}, e{"dependabot[bot]", "bot@x.example", 5};
  in.git_identities = {a, b, c, d, e};
  return in;
}

TEST(IdentityExchange, TheMailmapMapsEveryOtherSpellingOfAPersonToItsAccount) {
  const Inputs in = team();
  const Proposal proposal = propose(in, {{"accept", {"account:bkim", "git:Bo Kim <bo@home.example>"}},
                                         {"accept", {"account:bkim", "git:bo <bo@laptop.local>"}}});
  EXPECT_EQ(mailmap_of(in, proposal),
            "Anna Lee <anna@uni.example> anna <anna@uni.example>\n"
            "Bo Kim <bo@home.example> bo <bo@laptop.local>\n");
}

TEST(IdentityExchange, MailmapAndCsvLinesBecomeAcceptsOfTheKnownIdentities) {
  const Inputs in = team();
  const Json from_mailmap = decisions_from_text(in,
                                                "# ours\n"
                                                "Bo Kim <bo@home.example> bo <BO@laptop.local>\n"
                                                "Anna Lee <ANNA@uni.example>\n"
                                                "Nobody <no@where.example> nobody <x@y.example>\n");
  EXPECT_EQ(from_mailmap["decisions"],
            Json::parse(R"([{"action": "accept", "identities": ["git:Bo Kim <bo@home.example>", "git:bo <bo@laptop.local>"]},
                            {"action": "accept", "identities": ["git:Anna Lee <anna@uni.example>", "git:anna <anna@uni.example>"]}])"));
  EXPECT_EQ(from_mailmap["unmatched"], Json::array({"Nobody <no@where.example> nobody <x@y.example>"}));

  const Json from_csv = decisions_from_text(in,
                                            "git_name,git_email,username\n"
                                            "\"Kim, Bo\",bo@home.example,bkim\n"
                                            "bo,bo@laptop.local,@BKIM\n"
                                            "bo,bo@laptop.local,nobody\n");
  EXPECT_EQ(from_csv["decisions"],
            Json::parse(R"([{"action": "accept", "identities": ["account:bkim", "git:bo <bo@laptop.local>"]}])"));
  EXPECT_EQ(from_csv["unmatched"].size(), 2u);  // no identity "Kim, Bo"; no account "nobody"
}

}  // namespace
}  // namespace quarvex::identities
