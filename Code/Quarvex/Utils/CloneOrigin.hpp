#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Whether a local clone is the project's: one of its remotes names the project's repository.
// "https://user@Host/team/alpha.git", "ssh://git@host:22/team/alpha" and "git@host:team/alpha.git"
// all come down to "host/team/alpha".
std::string repository_address(const std::string& url);

// The remote URLs in the output of `git config --get-regexp '^remote\..*\.url$'`.
std::vector<std::string> remote_urls(const std::string& git_config_output);

// The project's http_url_to_repo, ssh_url_to_repo and web_url, as GitLab answers for a project.
std::vector<std::string> project_repository_urls(const Json& project);

// nullopt when either side is unknown (no remotes, no project URLs): then nothing can be said.
std::optional<bool> clone_of_project(const std::vector<std::string>& remotes,
                                     const std::vector<std::string>& project_urls);

}  // namespace quarvex
