// The GitLab client against the fake server on loopback: 2,000 single requests and one listing
// of 10,000 commits. Prints the client's CPU time per request and the TCP connections used.
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "support/FakeGitLab.hpp"

namespace {

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

quarvex::Json dataset() {
  quarvex::Json commits = quarvex::Json::array();
  for (int i = 0; i < 10000; ++i) {
    commits.push_back({{"id", std::to_string(1000000 + i)},
                       {"title", "commit number " + std::to_string(i)},
                       {"author_name", "Ann Example"},
                       {"committed_date", "2021-04-27T07:18:37.000+00:00"}});
  }
  return {{"token", "bench-token"},
          {"projects",
           {{{"id", 7},
             {"name", "bench"},
             {"issues", {{{"iid", 1}, {"title", "an issue"}, {"state", "opened"}}}},
             {"commits", commits}}}}};
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "quarvex-client-bench";
  fs::create_directories(dir);
  fs::current_path(dir);
  quarvex::test_support::FakeGitLab server(dataset());
  std::ofstream(dir / "token_info.json")
      << quarvex::Json::array({{{"url", server.base_url()}, {"token", "bench-token"}}}).dump();

  std::cout.setstate(std::ios::failbit);  // the ready line is not part of the report
  auto& api = quarvex::ApiConnectionService::get_instance();
  std::cout.clear();
  api.set_gitlab_url(server.base_url());
  api.set_project_id("7");

  double start = thread_cpu_ms();
  for (int i = 0; i < 2000; ++i) api.get_single_issue_info(1);
  std::size_t listed = api.get_all_current_project_commits().size();
  double cpu = thread_cpu_ms() - start;

  std::size_t requests = server.requests().size();
  double per_request = cpu / static_cast<double>(requests);
  const double target = 0.3;
  std::printf(
      "client_bench: %.2f (target <= 1: %.3f ms client CPU per request over %zu requests, "
      "target %.1f ms; %zu TCP connection(s), target 1; %zu items listed)\n",
      per_request / target, per_request, requests, target, server.connection_count(), listed);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return listed == 10000 ? 0 : 1;
}
