#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Quarvex/Models/GitLabModels/GlMemberModel.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// A snapshot of a project's member list, asked by whoever builds it, to turn usernames into
// display names. Usernames that match no member are remembered, each once.
class ProjectMembersCollector {
 public:
  explicit ProjectMembersCollector(const Json& members);

  // The display name of the first member with exactly this username; else records the username.
  std::optional<std::string> find_username(const std::string& user_name);
  // Reads `username` and `name` of each member object; a missing one fails naming it.
  void create_member_collection(const Json& members);
  const std::vector<GlMemberModel>& get_members_of_current_project() const { return project_members_; }
  const std::vector<std::string>& get_others_found() const { return others_found_; }

 private:
  std::vector<GlMemberModel> project_members_;
  // Every mention of every note is looked up: by username, the first member holding it.
  std::unordered_map<std::string, std::size_t> member_of_username_;
  std::vector<std::string> others_found_;
  std::unordered_set<std::string> others_seen_;
};

}  // namespace quarvex
