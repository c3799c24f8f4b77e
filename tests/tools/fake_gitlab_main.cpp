// fake_gitlab DATASET.json PORTFILE
// Serves the dataset (shape: support/FakeGitLab.hpp) on a free port of 127.0.0.1, writes the
// port number to PORTFILE, and serves until SIGTERM or SIGINT, or until its standard input
// reaches its end when that input is a pipe (so a parent that dies takes the server along).
// FAKE_GITLAB_SLOW="MS REGEX" delays by MS milliseconds every request whose path and query match
// REGEX (a long run to act on while it lasts).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "support/FakeGitLab.hpp"

namespace {

bool stdin_is_pipe() {
  struct stat info {};
  return fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fake_gitlab DATASET.json PORTFILE\n";
    return 2;
  }
  quarvex::Json dataset;
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    dataset = quarvex::Json::parse(in);
  } catch (const std::exception& e) {
    std::cerr << "fake_gitlab: " << e.what() << "\n";
    return 2;
  }

  // Signals are taken by sigwait below, not by whichever server thread they hit.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  quarvex::test_support::FakeGitLab server(std::move(dataset));
  if (const char* slow = std::getenv("FAKE_GITLAB_SLOW")) {
    std::istringstream spec(slow);
    long milliseconds = 0;
    std::string pattern;
    if (!(spec >> milliseconds >> pattern) || milliseconds <= 0) {
      std::cerr << "fake_gitlab: FAKE_GITLAB_SLOW must be \"MS REGEX\"\n";
      return 2;
    }
    server.add_fault({.pattern = pattern, .delay = std::chrono::milliseconds(milliseconds), .times = -1, .keep_answer = true});
  }
  {
    // Written whole under another name first, so a reader never sees a half-written number.
    std::filesystem::path port_file(argv[2]);
    std::filesystem::path partial = port_file.string() + ".partial";
    std::ofstream(partial) << server.port() << "\n";
    std::filesystem::rename(partial, port_file);
  }
  std::cout << "fake GitLab serving " << server.base_url() << std::endl;

  if (stdin_is_pipe()) {
    std::thread([] {
      char buffer[256];
      while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      kill(getpid(), SIGTERM);
    }).detach();
  }
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  server.stop();
  return 0;
}
