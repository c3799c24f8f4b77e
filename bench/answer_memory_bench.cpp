// Peak memory of one large GitLab answer: a 100 MB page of 100 notes with long bodies, listed by
// the client (fetched, parsed, gathered into the listing) from a server in a child process, so
// only the client's memory counts. Prints the growth of the peak resident size per answer byte.
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"

namespace {

std::string big_page() {
  std::string text = "[";
  for (int i = 0; i < 100; ++i) {
    if (i > 0) text += ',';
    text +=
        R"({"id": )" + std::to_string(i + 1) + R"(, "system": false, "body": ")" + std::string(1 << 20, 'x') + R"("})";
  }
  return text + "]";
}

double peak_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

struct Served {
  pid_t pid = -1;
  int port = 0;
  std::size_t size = 0;
};

Served serve_in_child() {
  int report[2];
  if (pipe(report) != 0) std::exit(1);
  Served served;
  served.pid = fork();
  if (served.pid == 0) {
    const std::string body = big_page();
    httplib::Server http;
    http.Get("/api/v4/projects/7/issues/1/notes",
             [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
    http.Get("/api/v4/projects/7/issues/2/notes",
             [](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); });
    served.port = http.bind_to_any_port("127.0.0.1");
    served.size = body.size();
    (void)!write(report[1], &served, sizeof served);
    http.listen_after_bind();
    _exit(0);
  }
  const pid_t pid = served.pid;
  if (read(report[0], &served, sizeof served) != sizeof served) std::exit(1);
  served.pid = pid;
  return served;
}

}  // namespace

int main() {
  const Served served = serve_in_child();
  setenv("QUARVEX_MAX_ANSWER_BYTES", "200000000", 1);
  const std::string base = "http://127.0.0.1:" + std::to_string(served.port) + "/";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quarvex-answer-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream(dir / "token_info.json") << quarvex::Json::array({{{"url", base}, {"token", "t"}}}).dump();
  std::cout.setstate(std::ios::failbit);  // the ready line is not part of the report
  auto& api = quarvex::ApiConnectionService::get_instance();
  std::cout.clear();
  api.set_gitlab_url(base);
  api.set_project_id("7");
  api.get_issue_notes(2);  // the client and its connection exist before measuring
  const double before = peak_bytes();
  std::size_t records = 0;
  {
    quarvex::Json notes = api.get_issue_notes(1);
    records = notes.size();
  }
  const double growth = peak_bytes() - before;
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  kill(served.pid, SIGTERM);
  waitpid(served.pid, nullptr, 0);
  const double size = static_cast<double>(served.size);
  std::printf(
      "answer_memory_bench: %.2f (target <= 2.5: peak memory growth per byte of one %.0f MB answer, "
      "%.0f MB; %zu records)\n",
      growth / size, size / 1e6, growth / 1e6, records);
  return records == 100 ? 0 : 1;
}
