#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/ProjectMembersCollector.hpp"

namespace quarvex {
namespace {

TEST(ProjectMembersCollector, NamesTheFirstMemberOfAUsernameAndRecordsEachStrangerOnce) {
  ProjectMembersCollector members(Json::array({{{"username", "ann"}, {"name", "Ann A"}},
                                               {{"username", "bob"}, {"name", "Bob B"}},
                                               {{"username", "ann"}, {"name", "Ann Again"}}}));
  EXPECT_EQ(members.find_username("ann"), std::optional<std::string>("Ann A"));
  EXPECT_EQ(members.find_username("bob"), std::optional<std::string>("Bob B"));
  EXPECT_EQ(members.find_username("Ann"), std::nullopt);  // usernames match exactly
  EXPECT_EQ(members.find_username("zoe"), std::nullopt);
  EXPECT_EQ(members.find_username("Ann"), std::nullopt);
  EXPECT_EQ(members.get_others_found(), (std::vector<std::string>{"Ann", "zoe"}));

  // Members added later are found too; one already known keeps its first name.
  members.create_member_collection(
      Json::array({{{"username", "zoe"}, {"name", "Zoe Z"}}, {{"username", "bob"}, {"name", "Bob Later"}}}));
  EXPECT_EQ(members.find_username("zoe"), std::optional<std::string>("Zoe Z"));
  EXPECT_EQ(members.find_username("bob"), std::optional<std::string>("Bob B"));
  EXPECT_EQ(members.get_members_of_current_project().size(), 5u);
}

}  // namespace
}  // namespace quarvex
