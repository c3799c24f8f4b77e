#pragma once
// A GitLab REST v4 server on 127.0.0.1 that replays answers real GitLab servers sent, as kept in
// the shared folder of recordings (gitlab-samples). Each route of a replay project sends one
// recording byte for byte, with its status and its X-* and Link headers (Link URLs pointed at
// this server), or an answer built from recordings where none was kept; the table in
// RecordedGitLabRoutes.cpp says which, and why.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Quarvex/Platform/LocalHttpServer.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::test_support {

// The folder of recordings: $QUARVEX_GITLAB_SAMPLES, else <source dir>/../shared/gitlab-samples.
// `path` is empty when neither holds a README.md; `looked` names the places tried.
struct SamplesFolder {
  std::optional<std::filesystem::path> path;
  std::string looked;
};
SamplesFolder find_gitlab_samples();
// A folder of ../shared by the same rule: $<variable>, else <source dir>/../shared/<name>.
SamplesFolder find_shared_folder(const char* variable, const std::string& name);

// The recordings of one folder, read once.
class Recordings {
 public:
  explicit Recordings(std::filesystem::path folder);
  const std::filesystem::path& folder() const { return folder_; }
  // The body file of recording `name` ("issues_list.page1.ogr"), byte for byte.
  const std::string& text(const std::string& name) const;
  Json body(const std::string& name) const;
  // The recorded answer: body, status and the X-* and Link headers as recorded (none and 200
  // when the recording kept no headers).
  ServedAnswer answer(const std::string& name) const;
  // Every recording of the folder by name (body files; a .headers.json belongs to its body).
  std::vector<std::string> names() const;

 private:
  std::filesystem::path folder_;
  mutable std::map<std::string, std::string> texts_;
  mutable std::mutex mutex_;
};

// What one route sends.
struct RouteAnswer {
  std::vector<std::string> recordings;                   // what it is made of
  std::string described;                                 // empty: recordings[0] as recorded; else why it is built
  std::function<ServedAnswer(const Recordings&)> build;  // set when described
};

// A request path below /api/v4/ (a project's routes below projects/ID/), and the page it answers
// (the `page` query value, 1 when absent). With `query`, only where that parameter is absent
// (GitLab's default) or has that value: state=all, ref_name=master.
struct Route {
  std::string path;
  int page = 1;
  RouteAnswer answer;
  std::optional<std::pair<std::string, std::string>> query;
};

struct ReplayProject {
  std::string key;  // "ogr", "gitea", ...
  std::int64_t id = 0;
  std::vector<Route> routes;  // paths below projects/ID/; "" is the project itself
  // The iids of its issue listing over all pages, in listing order.
  std::vector<std::int64_t> listed_iids(const Recordings& recordings) const;
  // The names of every user object in the answers of its routes: the actors a log may hold.
  std::set<std::string> recorded_names(const Recordings& recordings) const;
  const Route* find(const std::string& path, int page = 1) const;
};

// The recordings no route serves, each with the reason.
std::map<std::string, std::string> recordings_not_replayed();

class RecordedGitLab {
 public:
  RecordedGitLab(const std::filesystem::path& folder, std::string token);
  ~RecordedGitLab();
  RecordedGitLab(const RecordedGitLab&) = delete;
  RecordedGitLab& operator=(const RecordedGitLab&) = delete;

  std::string base_url() const { return server_->base_url(); }
  const Recordings& recordings() const { return recordings_; }
  const std::vector<ReplayProject>& projects() const { return projects_; }
  const ReplayProject& project(const std::string& key) const;
  // Groups with their projects' listing (below api/v4/).
  const std::vector<Route>& server_routes() const { return server_routes_; }

  // Requests no route covered (path and query as received), each answered as GitLab answers an
  // empty list (`[]`, X-Total: 0, X-Total-Pages: 1), a zero count or its 404.
  std::vector<std::string> uncovered() const;
  std::vector<std::string> targets() const;
  void stop();

 private:
  struct Replayed {
    ServedAnswer answer;
    bool covered = true;
  };
  ServedAnswer handle(const ServedRequest& request);
  Replayed replay(const ServedRequest& request) const;

  Recordings recordings_;
  std::string token_;
  std::vector<ReplayProject> projects_;
  std::vector<Route> server_routes_;
  std::vector<std::string> targets_;
  std::vector<std::string> uncovered_;
  mutable std::mutex mutex_;
  std::unique_ptr<LocalHttpServer> server_;
};

}  // namespace quarvex::test_support
