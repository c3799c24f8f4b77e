#include "Quarvex/Platform/BrowserLauncher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Utils/Errors.hpp"

extern char** environ;

namespace quarvex {

std::vector<std::string> browser_command(const std::string& url) {
  if (const char* chosen = std::getenv("QUARVEX_BROWSER"); chosen && *chosen) return {chosen, url};
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable"}) {
    if (auto program = find_on_path(name)) {
      std::vector<std::string> argv = {program->string(), "--app=" + url};
      // Chromium refuses to start as root with its sandbox on.
      if (::geteuid() == 0) argv.push_back("--no-sandbox");
      return argv;
    }
  }
  if (auto opener = find_on_path("xdg-open")) return {opener->string(), url};
  throw QuarvexError("no browser found: set QUARVEX_BROWSER, or install chromium or xdg-utils");
}

void open_browser(const std::string& url) {
  std::vector<std::string> command = browser_command(url);
  bool quiet = std::getenv("QUARVEX_BROWSER") == nullptr;  // a chosen program keeps its messages

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::vector<char*> argv;
  for (auto& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw QuarvexError("cannot start " + command[0] + ": " + std::strerror(rc));
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace quarvex
