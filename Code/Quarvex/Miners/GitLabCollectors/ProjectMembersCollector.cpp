#include "Quarvex/Miners/GitLabCollectors/ProjectMembersCollector.hpp"

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

std::string member_field(const Json& member, const char* key) {
  if (!member.is_object() || !member.contains(key) || !member[key].is_string()) {
    throw GitLabError(std::string("GitLab member without a text field \"") + key + "\": " + member.dump());
  }
  return member[key].get<std::string>();
}

}  // namespace

ProjectMembersCollector::ProjectMembersCollector(const Json& members) { create_member_collection(members); }

void ProjectMembersCollector::create_member_collection(const Json& members) {
  if (!members.is_array()) throw GitLabError("GitLab sent no member list: " + members.dump());
  for (const auto& member : members) {
    project_members_.emplace_back(member_field(member, "username"), member_field(member, "name"));
    member_of_username_.emplace(project_members_.back().username(), project_members_.size() - 1);
  }
}

std::optional<std::string> ProjectMembersCollector::find_username(const std::string& user_name) {
  if (const auto member = member_of_username_.find(user_name); member != member_of_username_.end()) {
    return project_members_[member->second].name();
  }
  if (others_seen_.insert(user_name).second) others_found_.push_back(user_name);
  return std::nullopt;
}

}  // namespace quarvex
