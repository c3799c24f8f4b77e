#include "Quarvex/Platform/BrowserLauncher.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

struct ProgramFolder {
  fs::path dir = fs::temp_directory_path() / ("quarvex-browser-" + std::to_string(std::random_device()()));
  ProgramFolder() { fs::create_directories(dir); }
  ~ProgramFolder() { fs::remove_all(dir); }
  fs::path add(const std::string& name, const std::string& script = "#!/bin/sh\n") {
    fs::path file = dir / name;
    std::ofstream(file) << script;
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }
};

const std::string kUrl = "http://127.0.0.1:5000/index.html?ticket=abc";

TEST(BrowserLauncher, PrefersTheChosenProgramThenChromiumThenXdgOpen) {
  ProgramFolder programs;
  ::unsetenv("QUARVEX_BROWSER");
  ::setenv("PATH", programs.dir.c_str(), 1);
  EXPECT_THROW(browser_command(kUrl), QuarvexError);

  fs::path opener = programs.add("xdg-open");
  EXPECT_EQ(browser_command(kUrl), (std::vector<std::string>{opener.string(), kUrl}));

  fs::path chrome = programs.add("google-chrome");
  std::vector<std::string> app = {chrome.string(), "--app=" + kUrl};
  if (::geteuid() == 0) app.push_back("--no-sandbox");
  EXPECT_EQ(browser_command(kUrl), app);
  app[0] = programs.add("chromium").string();
  EXPECT_EQ(browser_command(kUrl), app);

  ::setenv("QUARVEX_BROWSER", "/opt/my browser", 1);
  EXPECT_EQ(browser_command(kUrl), (std::vector<std::string>{"/opt/my browser", kUrl}));
}

TEST(BrowserLauncher, StartsTheBrowserWithoutWaitingForIt) {
  ProgramFolder programs;
  fs::path seen = programs.dir / "seen.txt";
  fs::path browser =
      programs.add("browser", "#!/bin/sh\nexec >/dev/null 2>&1\nprintf '%s' \"$1\" > \"" + seen.string() +
                                  ".tmp\"\nmv \"" + seen.string() + ".tmp\" \"" + seen.string() + "\"\nsleep 20\n");
  ::setenv("QUARVEX_BROWSER", browser.c_str(), 1);
  auto started = std::chrono::steady_clock::now();
  open_browser(kUrl);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));  // not its 20 s
  for (int i = 0; i < 500 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(seen);
  std::string url((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(url, kUrl);

  ::setenv("QUARVEX_BROWSER", (programs.dir / "missing").c_str(), 1);
  EXPECT_THROW(open_browser(kUrl), QuarvexError);
}

}  // namespace
}  // namespace quarvex
