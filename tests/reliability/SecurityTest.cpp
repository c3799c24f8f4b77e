// Names that come from outside (branch names, project names) never act as options or paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/WebBridge.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"
#include "support/FakeGitLab.hpp"
#include "support/RepoFixture.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using ::testing::ElementsAre;

struct RecordingRunner : ProcessRunner {
  std::vector<std::vector<std::string>> runs;
  ProcessResult run(const ProcessSpec& spec) override {
    runs.push_back(spec.argv);
    return {};
  }
};

TEST(BranchCheckout, NamesThatReadAsOptionsAreNeverRun) {
  auto runner = std::make_shared<RecordingRunner>();
  platform().processes = runner;
  auto& helper = RepoCheckoutHelper::get_instance();
  for (const char* name : {"-f", "--orphan=evil", "-", "--", "-b%23x"}) {
    helper.set_brach_to_analyse(name);
    helper.checkout_branch_on_patch("/some/clone");
  }
  EXPECT_TRUE(runner->runs.empty());
  helper.set_brach_to_analyse("fix%23-12");
  helper.checkout_branch_on_patch("/some/clone");
  ASSERT_FALSE(runner->runs.empty());  // after the read of the repository's filter drivers
  EXPECT_THAT(runner->runs.back(), ElementsAre("git", "checkout", "fix#-12", "--"));
  platform().processes.reset();
}

TEST(BranchCheckout, ANameThatIsAlsoAFileLeavesTheModifiedFileAlone) {
  TempDir dir;
  test_support::GitRepo repo(dir / "clone");
  repo.commit(test_support::kAlice, "2020-03-01 10:00:00 +0000", {{"notes.txt", "committed\n"}});
  repo.git({"branch", "shared.txt"});
  test_support::write_file(repo.path() / "notes.txt", "my unsaved work\n");
  test_support::write_file(repo.path() / "shared.txt", "untracked\n");
  auto& helper = RepoCheckoutHelper::get_instance();

  // Only a file of that name: without "--" git would restore it from the index.
  helper.set_brach_to_analyse("notes.txt");
  helper.checkout_branch_on_patch(repo.folder());
  EXPECT_EQ(test_support::read_text(repo.path() / "notes.txt"), "my unsaved work\n");
  EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "HEAD"}), "master\n");

  // A branch of that name: it is checked out, the work in progress stays.
  helper.set_brach_to_analyse("shared.txt");
  helper.checkout_branch_on_patch(repo.folder());
  EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "HEAD"}), "shared.txt\n");
  EXPECT_EQ(test_support::read_text(repo.path() / "notes.txt"), "my unsaved work\n");
  EXPECT_EQ(test_support::read_text(repo.path() / "shared.txt"), "untracked\n");
}

TEST(BranchCheckout, AWorkTreeThatTheRepositoryPointsElsewhereIsNeverWritten) {
  TempDir dir;
  test_support::GitRepo repo(dir / "clone");
  repo.commit(test_support::kAlice, "2020-03-01 10:00:00 +0000", {{"a.txt", "a\n"}});
  repo.git({"checkout", "-q", "-b", "other"});
  repo.commit(test_support::kAlice, "2020-03-02 10:00:00 +0000", {{"planted.txt", "theirs\n"}});
  repo.git({"checkout", "-q", "master"});
  fs::create_directory(dir / "victim");
  repo.git({"config", "core.worktree", (dir / "victim").string()});
  auto& helper = RepoCheckoutHelper::get_instance();
  helper.set_brach_to_analyse("other");
  EXPECT_THROW(helper.checkout_branch_on_patch(repo.folder()), QuarvexError);
  EXPECT_TRUE(fs::is_empty(dir / "victim"));

  // A work tree that is the chosen folder itself, as a submodule's is, still checks out.
  repo.git({"config", "core.worktree", repo.folder()});
  helper.checkout_branch_on_patch(repo.folder());
  EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "HEAD"}), "other\n");
}

class QuietProgress : public ProgressSink {
 public:
  QuietProgress() { set_progress_sink(this); }
  ~QuietProgress() override { set_progress_sink(nullptr); }
  void line(const std::string&) override {}
  void detail(const std::string&) override {}
};

TEST(ProjectNames, ServerChosenNamesStayInsideTheEventLogFolders) {
  TempDir outer;
  fs::create_directory(outer / "work");
  fs::current_path(outer / "work");
  const std::vector<std::string> names = {"../../escape", "a/../../b", "..\\..\\c", "/etc/d", ".."};
  Json projects = Json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    projects.push_back({{"id", static_cast<int>(i + 1)}, {"name", names[i]}});
  }
  test_support::FakeGitLab server({{"token", "tok-names"}, {"projects", projects}});
  std::ofstream("token_info.json") << Json::array({{{"url", server.base_url()}, {"token", "tok-names"}}}).dump();
  QuietProgress quiet;
  ApiConnectionService::get_instance().set_gitlab_url(server.base_url());
  {
    GlProjectMiner miner;
    for (std::size_t i = 1; i <= names.size(); ++i) miner.collect_all_project_information(std::to_string(i));
  }
  platform().http.reset();

  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(outer.path())) {
    if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), outer.path()).string());
  }
  std::sort(written.begin(), written.end());
  std::vector<std::string> expected = {"work/token_info.json"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string base = names[i];
    for (char& c : base) {
      if (c == '/' || c == '\\') c = '_';
    }
    base = "Event_Logs_" + base + "_" + std::to_string(i + 1);
    expected.push_back("work/AnalysisResults/Event_Logs/csv/" + base + ".csv");
    expected.push_back("work/AnalysisResults/Event_Logs/json/" + base + ".json");
    expected.push_back("work/AnalysisResults/Event_Logs/xes/" + base + ".xes");
    expected.push_back("work/AnalysisResults/Event_Logs/ocel/" + base + ".jsonocel");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
  fs::current_path(fs::temp_directory_path());
}

// Bound to 127.0.0.1 itself, not to every address: another loopback address finds nothing.
TEST(BridgeAddress, ListensOnLoopbackOnly) {
  TempDir web;
  std::ofstream(web / "index.html") << "<p>page</p>";
  CommandRegistry registry;
  WebBridge bridge(registry, {.web_dir = web.path()});
  bridge.start();
  httplib::Client own("127.0.0.1", bridge.port());
  auto page = own.Get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  httplib::Client other("127.0.0.2", bridge.port());
  other.set_connection_timeout(1);
  EXPECT_FALSE(other.Get("/index.html"));
  bridge.stop();
}

}  // namespace
}  // namespace quarvex
