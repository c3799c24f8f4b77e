#include "Quarvex/People/IdentityStore.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ErrorText.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex::identities {
namespace {

using test_support::TempDir;

TEST(IdentityStore, DecisionsAreKeptPerServerAndScopeInAFileOnlyTheUserReads) {
  TempDir dir;
  const auto file = dir.path() / "AnalysisResults" / "identities.json";
  IdentityStore store(file);
  const DecisionScope project{"https://gitlab.example/", "project", 42};
  const DecisionScope other_server{"https://other.example/", "project", 42};
  const DecisionScope group{"https://gitlab.example/", "group", 42};
  EXPECT_EQ(store.decisions(project), Json::array());

  const Json accept = checked_decision({{"action", "accept"}, {"identities", {"account:alee", "git:a <a@x>"}}});
  const Json bot = checked_decision({{"action", "bot"}, {"identity", "git:ci <ci@x>"}});
  store.add(project, Json::array({accept}));
  store.add(group, Json::array({bot}));
  store.add(project, Json::array({bot}));

  IdentityStore again(file);
  EXPECT_EQ(again.decisions(project), Json::array({accept, bot}));
  EXPECT_EQ(again.decisions(group), Json::array({bot}));
  EXPECT_EQ(again.decisions(other_server), Json::array());
  const auto perms = std::filesystem::status(file).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(IdentityStore, DecisionsAreCheckedAndStoredInOneForm) {
  EXPECT_EQ(checked_decision({{"action", "reject"}, {"id", "same_name:account:alee|git:Anna Lee <a@x>"}}),
            Json({{"action", "reject"}, {"identities", {"account:alee", "git:Anna Lee <a@x>"}}}));
  EXPECT_EQ(checked_decision({{"action", "bot"}, {"identity", "account:ci"}, {"bot", false}}),
            Json({{"action", "bot"}, {"identities", {"account:ci"}}, {"bot", false}}));
  const std::vector<std::pair<Json, std::string>> wrong{
      {Json::array(), "an object"},
      {{{"action", "merge"}, {"identity", "account:a"}}, "accept, reject, split or bot"},
      {{{"action", "accept"}, {"identities", {"account:a"}}}, "two identities or more"},
      {{{"action", "split"}, {"identities", {"account:a", "account:b"}}}, "one identity"},
      {{{"action", "split"}, {"identity", "anna"}}, "\"account:USERNAME\""},
      {{{"action", "reject"}, {"id", "nonsense"}}, "no proposed link's id"}};
  for (const auto& [decision, words] : wrong) {
    const std::string error = test_support::error_of([&] { checked_decision(decision); });
    EXPECT_NE(error.find(words), std::string::npos) << decision.dump() << ": " << error;
  }
}

TEST(IdentityStore, AFileThatIsNoListOfScopesIsAnErrorNamingIt) {
  TempDir dir;
  const auto file = dir.path() / "identities.json";
  test_support::write_file(file, "[1, 2]");
  IdentityStore store(file);
  const std::string error = test_support::error_of([&] { store.decisions({"s", "project", 1}); });
  EXPECT_NE(error.find("not a list of scopes"), std::string::npos) << error;
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

}  // namespace
}  // namespace quarvex::identities
