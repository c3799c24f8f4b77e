#pragma once
// The commands of who is who: get_identities, decide_identity, get_people, export_identities,
// import_identities.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class GitLabAnalyser;

struct PeopleCommandServices {
  std::function<GitLabAnalyser&()> analyser;
  std::function<std::filesystem::path()> git_report_folder;
  std::function<bool()> pseudonyms;
  // The payload with every person the project's log names shown as a pseudonym.
  std::function<Json(std::int64_t project_id, const std::string& project_name, const Json& payload)> pseudonymised;
};

void add_people_commands(CommandRegistry& registry, PeopleCommandServices services);

}  // namespace quarvex
