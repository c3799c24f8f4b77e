#include "Quarvex/People/IdentitySources.hpp"

#include <gtest/gtest.h>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/SampleServer/SamplePeople.hpp"
#include "Quarvex/SampleServer/SampleRepository.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex::identities {
namespace {

using test_support::GitRepo;
using test_support::TempDir;

const GitIdentity* find(const std::vector<GitIdentity>& list, const std::string& name, const std::string& email) {
  for (const GitIdentity& identity : list) {
    if (identity.name == name && identity.email == email) return &identity;
  }
  return nullptr;
}

TEST(IdentitySources, OneGitPassGivesEachAuthorAfterTheMailmapWithCountsAndDates) {
  TempDir dir;
  GitRepo repo(dir.path() / "clone");
  repo.commit({"anna", "anna@laptop.local"}, "2024-05-06 10:00:00 +0200", {{"a.txt", "one\ntwo\n"}});
  repo.commit({"Anna Lee", "anna.lee@uni.example"}, "2024-05-08 09:00:00 +0000", {{"a.txt", "one\n"}});
  repo.commit({"Bo Kim", "bo@uni.example"}, "2024-05-07 12:00:00 +0000", {{"b.txt", "x\ny\nz\n"}});
  // The clone's own .mailmap folds the laptop's address into Anna's.
  repo.commit({"Bo Kim", "bo@uni.example"}, "2024-05-09 12:00:00 +0000",
              {{".mailmap", "Anna Lee <anna.lee@uni.example> anna <anna@laptop.local>\n"}});

  const std::vector<GitIdentity> identities = read_git_identities(repo.folder());
  ASSERT_EQ(identities.size(), 2u);
  const GitIdentity* anna = find(identities, "Anna Lee", "anna.lee@uni.example");
  ASSERT_NE(anna, nullptr);
  EXPECT_EQ(anna->commits, 2);
  EXPECT_EQ(anna->insertions, 2);
  EXPECT_EQ(anna->deletions, 1);
  EXPECT_EQ(anna->first_commit, "2024-05-06 08:00:00.000");  // in UTC
  EXPECT_EQ(anna->last_commit, "2024-05-08 09:00:00.000");
  const GitIdentity* bo = find(identities, "Bo Kim", "bo@uni.example");
  ASSERT_NE(bo, nullptr);
  EXPECT_EQ(bo->commits, 2);
  EXPECT_EQ(bo->insertions, 4);
}

TEST(IdentitySources, NoFolderGivesNoIdentities) {
  EXPECT_TRUE(read_git_identities("").empty());
  TempDir dir;
  EXPECT_TRUE(read_git_identities(dir.path().string()).empty());  // a folder that is no repository
}

TEST(IdentitySources, AccountsAndTheirIssueActivityComeFromTheEventLog) {
  const Json log = Json::parse(R"({
    "_issues": [
      {"_general_info": {"_creation_time": "2024-05-01 10:00:00.000", "_closing_time": "2024-05-03 10:00:00.000",
                         "_author": "Anna Lee", "_assignees": [{"id": 3, "username": "bkim", "name": "Bo Kim"}],
                         "_closed_by": {"id": 3, "username": "bkim", "name": "Bo Kim"},
                         "_author_username": "alee", "_author_id": 2, "_assignee_usernames": ["bkim"]},
       "_issue_notes": [
         {"_timestamp": "2024-05-02 10:00:00.000", "_author": "Bo Kim", "_activity": "commented on",
          "_author_username": "bkim"},
         {"_timestamp": "2024-05-04 10:00:00.000", "_author": "Anna Lee", "_activity": "commented on"},
         {"_timestamp": "2024-05-05 10:00:00.000", "_author": "Anna Lee", "_activity": "closed"}]},
      {"_general_info": {"_creation_time": "2024-05-06 10:00:00.000", "_closing_time": null, "_author": "Ghost User",
                         "_assignees": [], "_closed_by": null, "_author_username": "ghost", "_author_id": null,
                         "_assignee_usernames": []},
       "_issue_notes": []}],
    "_members": [{"id": 2, "username": "alee", "name": "Anna Lee", "public_email": "anna@mail.example"},
                 {"id": 9, "username": "cruz", "name": "Carla Ruiz"}]
  })");
  const LogPeople people = people_of_log(log);
  std::vector<std::string> usernames;
  for (const Account& account : people.accounts) usernames.push_back(account.username);
  EXPECT_EQ(usernames, (std::vector<std::string>{"alee", "cruz", "bkim", "ghost"}));
  EXPECT_EQ(people.accounts[0].email, "anna@mail.example");
  EXPECT_EQ(people.accounts[2].id, 3);
  EXPECT_EQ(people.accounts[2].name, "Bo Kim");

  const AccountActivity& anna = people.activity.at("alee");
  EXPECT_EQ(anna.opened, 1);
  EXPECT_EQ(anna.commented, 1);  // the note without a username, told by the one account of that name
  EXPECT_EQ(anna.first_activity, "2024-05-01 10:00:00.000");
  EXPECT_EQ(anna.last_activity, "2024-05-04 10:00:00.000");
  const AccountActivity& bo = people.activity.at("bkim");
  EXPECT_EQ(bo.closed, 1);
  EXPECT_EQ(bo.assigned, 1);
  EXPECT_EQ(bo.commented, 1);
  EXPECT_EQ(people.activity.count("cruz"), 0u);
}

// What a newcomer sees in the demo: the sample team's second spellings join their accounts.
TEST(IdentitySources, TheSampleClonesSecondSpellingsJoinTheirAccounts) {
  TempDir dir;
  PosixProcessRunner runner;
  const SampleClones clones = prepare_sample_clones(dir.path(), "http://127.0.0.1:1/harbor-lab/tidepool", runner);
  Inputs in;
  for (const SamplePerson& person : sample_people()) in.accounts.push_back({person.username, person.id, person.name, ""});
  in.git_identities = read_git_identities(clones.git.string());
  ASSERT_EQ(in.git_identities.size(), 16u);
  const Proposal proposal = propose(in, {});
  std::map<std::string, std::string> person_of;
  for (const Person& person : proposal.people) {
    for (std::size_t g : person.git_identities) person_of[in.git_identities[g].name] = person.id;
  }
  EXPECT_EQ(person_of.at("maren"), "account:mokafor");
  EXPECT_EQ(person_of.at("Lindqvist, Tobias"), "account:tlindqvist");
  EXPECT_EQ(person_of.at("praman"), "account:praman");
  EXPECT_EQ(person_of.at("Maren Okafor"), "account:mokafor");
  // The clone's twelve authors, each joined to their account (the other sample people commit elsewhere).
  std::size_t committers_with_accounts = 0;
  for (const Person& person : proposal.people) {
    committers_with_accounts += person.accounts.empty() || person.git_identities.empty() ? 0 : 1;
  }
  EXPECT_EQ(committers_with_accounts, 12u);
  // Aiko's laptop has only her name: proposed, left for the user.
  bool laptop_proposed = false;
  for (const Link& link : proposal.links) {
    if (link.identities[1] == "git:Aiko Tanabe <aiko@aikos-laptop.local>" && link.rule == Rule::same_name) {
      laptop_proposed = !link.applied;
    }
  }
  EXPECT_TRUE(laptop_proposed);
}

}  // namespace
}  // namespace quarvex::identities
