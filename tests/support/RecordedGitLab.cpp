#include "support/RecordedGitLab.hpp"
#include "support/RecordedGitLabRoutes.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace quarvex::test_support {
namespace fs = std::filesystem;

SamplesFolder find_shared_folder(const char* variable, const std::string& name) {
  std::vector<fs::path> places;
  if (const char* env = std::getenv(variable); env && *env) places.emplace_back(env);
  places.push_back(fs::path(QUARVEX_SOURCE_DIR).parent_path() / "shared" / name);
  SamplesFolder found;
  for (const fs::path& place : places) {
    found.looked += (found.looked.empty() ? "" : ", ") + place.string();
    if (fs::is_regular_file(place / "README.md")) {
      found.path = place;
      break;
    }
  }
  return found;
}

SamplesFolder find_gitlab_samples() { return find_shared_folder("QUARVEX_GITLAB_SAMPLES", "gitlab-samples"); }

// ---- Recordings ----

Recordings::Recordings(fs::path folder) : folder_(std::move(folder)) {}

const std::string& Recordings::text(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = texts_.find(name);
  if (found != texts_.end()) return found->second;
  std::ifstream in(folder_ / (name + ".json"), std::ios::binary);
  if (!in) throw std::runtime_error("no recording " + (folder_ / (name + ".json")).string());
  std::ostringstream out;
  out << in.rdbuf();
  return texts_.emplace(name, out.str()).first->second;
}

Json Recordings::body(const std::string& name) const { return Json::parse(text(name)); }

namespace {

bool replayed_header(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.starts_with("x-") || lower == "link";
}

}  // namespace

ServedAnswer Recordings::answer(const std::string& name) const {
  ServedAnswer answer;
  answer.body = text(name);
  const fs::path headers_file = folder_ / (name + ".headers.json");
  if (!fs::exists(headers_file)) return answer;
  std::ifstream in(headers_file, std::ios::binary);
  const Json recorded = Json::parse(in);
  answer.status = recorded.at("status").get<int>();
  for (const auto& [header, value] : recorded.at("headers").items()) {
    if (replayed_header(header)) answer.headers.emplace_back(header, value.get<std::string>());
  }
  return answer;
}

std::vector<std::string> Recordings::names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string file = entry.path().filename().string();
    if (!file.ends_with(".json") || file.ends_with(".headers.json")) continue;
    names.push_back(file.substr(0, file.size() - 5));
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// ---- Serving ----

std::string decoded_page_path(std::string path) {
  const std::string prefix = "/api/v4/";
  if (!path.starts_with(prefix)) return path;
  path = path.substr(prefix.size());
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

int page_of(const ServedRequest& request) {
  const std::string page = query_value(request, "page");
  if (page.empty() || page.find_first_not_of("0123456789") != std::string::npos || page.size() > 6)
    return page.empty() ? 1 : -1;
  return std::stoi(page);
}

bool query_fits(const Route& route, const ServedRequest& request) {
  if (!route.query) return true;
  const std::string value = query_value(request, route.query->first);
  return value.empty() || value == route.query->second;
}

const Route* find_route(const std::vector<Route>& routes, const std::string& path, const ServedRequest& request) {
  const int page = page_of(request);
  for (const Route& route : routes) {
    if (route.path == path && route.page == page && query_fits(route, request)) return &route;
  }
  return nullptr;
}

ServedAnswer build(const RouteAnswer& answer, const Recordings& recordings) {
  return answer.build ? answer.build(recordings) : recordings.answer(answer.recordings.at(0));
}

// Link URLs go to this server; a project's own links to the project being served.
void point_links_here(ServedAnswer& answer, const std::string& base_url, const std::string& project_id) {
  static const std::regex origin(R"(<https?://[^/>]+/)");
  static const std::regex project(R"(api/v4/projects/[^/?>]+)");
  for (auto& [name, value] : answer.headers) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "link") continue;
    value = std::regex_replace(value, origin, "<" + base_url);
    if (!project_id.empty()) value = std::regex_replace(value, project, "api/v4/projects/" + project_id);
  }
}

bool is_single_issue(const std::string& rest) {
  static const std::regex single(R"(issues/[0-9]+)");
  return std::regex_match(rest, single);
}

}  // namespace

const Route* ReplayProject::find(const std::string& path, int page) const {
  for (const Route& route : routes) {
    if (route.path == path && route.page == page) return &route;
  }
  return nullptr;
}

std::vector<std::int64_t> ReplayProject::listed_iids(const Recordings& recordings) const {
  std::vector<std::int64_t> iids;
  for (int page = 1; page < 100; ++page) {
    const Route* route = find("issues", page);
    if (!route) continue;
    const Json body = Json::parse(build(route->answer, recordings).body);
    if (!body.is_array()) continue;
    for (const Json& issue : body) iids.push_back(issue.at("iid").get<std::int64_t>());
  }
  return iids;
}

namespace {
void collect_user_names(const Json& value, std::set<std::string>& names) {
  if (value.is_array()) {
    for (const Json& item : value) collect_user_names(item, names);
  } else if (value.is_object()) {
    if (value.contains("username") && value.contains("name") && value["name"].is_string()) {
      names.insert(value["name"].get<std::string>());
    }
    for (const auto& [key, item] : value.items()) collect_user_names(item, names);
  }
}
}  // namespace

std::set<std::string> ReplayProject::recorded_names(const Recordings& recordings) const {
  std::set<std::string> names;
  for (const Route& route : routes) {
    collect_user_names(Json::parse(build(route.answer, recordings).body, nullptr, false), names);
  }
  return names;
}

std::map<std::string, std::string> recordings_not_replayed() {
  const std::string schema = "a JSON schema of GitLab's, not an answer";
  return {
      {"issue.gitlab-schema", schema},
      {"issue_notes.gitlab-schema", schema},
      {"milestone.gitlab-schema", schema},
      {"project_members.gitlab-schema", schema},
      {"repository_branch.gitlab-schema", schema},
      {"repository_commit.gitlab-schema", schema},
      {"version.2023-11.gitea-migration", "the same route as version.gitea-migration, which is newer"},
      {"project_events.docs-example.gitlab4j",
       "a documentation example whose events lack the created_at that every server sends"},
      // Answers of a wrong token and of an unknown project: the server's own refusals.
      {"error_401_unauthorized.ogr", "answers every request with a wrong token"},
      {"error_404_project.ogr", "answers every request for a project the table does not hold"},
  };
}

RecordedGitLab::RecordedGitLab(const fs::path& folder, std::string token)
    : recordings_(folder),
      token_(std::move(token)),
      projects_(replay_table(recordings_)),
      server_routes_(server_table()) {
  server_ = std::make_unique<LocalHttpServer>([this](const ServedRequest& request) { return handle(request); });
}

RecordedGitLab::~RecordedGitLab() { stop(); }

void RecordedGitLab::stop() {
  if (server_) server_->stop();
}

const ReplayProject& RecordedGitLab::project(const std::string& key) const {
  for (const ReplayProject& project : projects_) {
    if (project.key == key) return project;
  }
  throw std::logic_error("no replay project " + key);
}

std::vector<std::string> RecordedGitLab::uncovered() const {
  std::lock_guard lock(mutex_);
  return uncovered_;
}

std::vector<std::string> RecordedGitLab::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

RecordedGitLab::Replayed RecordedGitLab::replay(const ServedRequest& request) const {
  const std::string path = decoded_page_path(request.path);
  if (!path.starts_with("projects/")) {
    const Route* route = find_route(server_routes_, path, request);
    if (!route) return {one_page(Json::array()), false};
    ServedAnswer answer = build(route->answer, recordings_);
    point_links_here(answer, base_url(), "");
    return {std::move(answer)};
  }
  const std::string rest = path.substr(std::string("projects/").size());
  const std::string id = rest.substr(0, rest.find('/'));
  const std::string below = rest.size() > id.size() ? rest.substr(id.size() + 1) : "";
  for (const ReplayProject& project : projects_) {
    if (std::to_string(project.id) != id) continue;
    if (const Route* route = find_route(project.routes, below, request)) {
      ServedAnswer answer = build(route->answer, recordings_);
      point_links_here(answer, base_url(), id);
      return {std::move(answer)};
    }
    if (below == "issues_statistics") {
      return {json_answer({{"statistics", {{"counts", {{"all", 0}, {"closed", 0}, {"opened", 0}}}}}}), false};
    }
    if (is_single_issue(below)) return {recordings_.answer("error_404_mr.ogr"), false};
    return {one_page(Json::array()), false};
  }
  return {recordings_.answer("error_404_project.ogr")};
}

ServedAnswer RecordedGitLab::handle(const ServedRequest& request) {
  Replayed replayed =
      request.private_token == token_ ? replay(request) : Replayed{recordings_.answer("error_401_unauthorized.ogr")};
  std::lock_guard lock(mutex_);
  targets_.push_back(request.target);
  if (!replayed.covered) uncovered_.push_back(request.target);
  return std::move(replayed.answer);
}

}  // namespace quarvex::test_support
