#include "Quarvex/Utils/CloneOrigin.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace quarvex {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string repository_address(const std::string& url) {
  std::string rest = url;
  bool scp_form = false;
  if (std::size_t scheme = rest.find("://"); scheme != std::string::npos) {
    rest = rest.substr(scheme + 3);
  } else {
    scp_form = rest.find(':') != std::string::npos;  // git@host:team/alpha.git
  }
  std::size_t slash = rest.find('/');
  std::size_t at = rest.rfind('@', slash == std::string::npos ? std::string::npos : slash);
  if (at != std::string::npos) rest = rest.substr(at + 1);
  std::size_t host_end = scp_form ? rest.find(':') : rest.find('/');
  std::string host = rest.substr(0, host_end);
  std::string path = host_end == std::string::npos ? "" : rest.substr(host_end + 1);
  if (!scp_form) host = host.substr(0, host.find(':'));  // a port does not change the repository
  while (ends_with(path, "/")) path.pop_back();
  if (ends_with(path, ".git")) path.resize(path.size() - 4);
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return lower(host) + "/" + path;
}

std::vector<std::string> remote_urls(const std::string& git_config_output) {
  std::vector<std::string> urls;
  std::istringstream lines(git_config_output);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t space = line.find(' ');
    if (space != std::string::npos && space + 1 < line.size()) urls.push_back(line.substr(space + 1));
  }
  return urls;
}

std::vector<std::string> project_repository_urls(const Json& project) {
  std::vector<std::string> urls;
  if (!project.is_object()) return urls;
  for (const char* key : {"http_url_to_repo", "ssh_url_to_repo", "web_url"}) {
    auto found = project.find(key);
    if (found != project.end() && found->is_string() && !found->get<std::string>().empty()) {
      urls.push_back(found->get<std::string>());
    }
  }
  return urls;
}

std::optional<bool> clone_of_project(const std::vector<std::string>& remotes,
                                     const std::vector<std::string>& project_urls) {
  if (remotes.empty() || project_urls.empty()) return std::nullopt;
  for (const std::string& remote : remotes) {
    for (const std::string& project : project_urls) {
      if (repository_address(remote) == repository_address(project)) return true;
    }
  }
  return false;
}

}  // namespace quarvex
