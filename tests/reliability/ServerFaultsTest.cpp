// Mining against a server that misbehaves: every fault either leaves the files of a clean run or
// ends with an error that names the request, with the earlier files untouched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"
#include "Quarvex/Utils/Progress.hpp"
#include "support/ConnectedFake.hpp"
#include "support/FakeGitLab.hpp"
#include "support/GitLabJson.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test_support::bare_note;
using test_support::FakeGitLab;
using test_support::Fault;
using test_support::FixedClock;
using test_support::label_event;
using test_support::project;
using test_support::read_file;
using test_support::TempDir;
using test_support::user;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kToken = "glpat-FAULTS-0123456789";
constexpr int kAttempts = 4;

class QuietProgress : public ProgressSink {
 public:
  QuietProgress() { set_progress_sink(this); }
  ~QuietProgress() override { set_progress_sink(nullptr); }
  void line(const std::string&) override {}
  void detail(const std::string&) override {}
};

Json issue(int iid, int notes) {
  Json list = Json::array();
  for (int n = 1; n <= notes; ++n) {
    list.push_back(bare_note(iid * 1000 + n, n % 2 == 1, n % 2 ? "closed" : "a comment", "Ann", "ann"));
  }
  Json result =
      test_support::issue(iid, list, {label_event("add", {{"id", 1}, {"name", "Urgent"}}, "Bo", iid, "ann")}, "ann");
  result.erase("id");
  result["state"] = iid % 3 ? "opened" : "closed";
  result["user_notes_count"] = notes;
  return result;
}

// Issue 2 has more than one page of notes, so page requests are in the run too.
Json dataset(int issues) {
  Json list = Json::array();
  for (int iid = 1; iid <= issues; ++iid) list.push_back(issue(iid, iid == 2 ? 150 : 2));
  Json labels = Json::array();
  for (int id = 1; id <= 25; ++id) labels.push_back({{"id", id}, {"name", "L" + std::to_string(id)}});
  Json board = project(42, "Board", list);
  board["labels"] = labels;
  board["members"] = {user("Ann", "ann")};
  board["commits"] = {{{"id", "c1"}, {"committed_date", "2021-05-01T00:00:00.000+00:00"}}};
  board["merge_requests"] = Json::array();
  return {{"token", kToken}, {"projects", {board}}};
}

// Mines project 42 through the real client stack with short timeouts and recorded pauses.
class MiningRun : private test_support::ConnectedFake {
 public:
  explicit MiningRun(Json data) : ConnectedFake(std::move(data), kToken) {
    platform().clock = std::make_shared<FixedClock>("01/02/2024 10:00");
    RetryPolicy policy;
    policy.max_attempts = kAttempts;
    policy.first_delay = milliseconds(1);
    policy.max_delay = milliseconds(4);
    CurlOptions options;
    options.connect = milliseconds(1000);
    options.stall = std::chrono::seconds(1);
    options.total = std::chrono::seconds(5);
    platform().http =
        std::make_shared<RetryingHttpClient>(std::make_shared<CurlHttpClient>(options), policy,
                                             [this](milliseconds pause) { sleeps.push_back(pause.count()); });
    connect();
    miner_ = std::make_unique<GlProjectMiner>();
    miner_->set_full_mining(true);  // the faulty run asks for everything the clean one did
  }

  // Empty when the run completed, else the error's message.
  std::string mine() {
    server_.clear_log();
    sleeps.clear();
    try {
      miner_->collect_all_project_information("42");
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::string files() const {
    std::string out;
    for (const char* folder : {"json", "csv"}) {
      fs::path path = dir_ / "AnalysisResults/Event_Logs" / folder;
      for (const auto& entry : fs::directory_iterator(path)) {
        out += entry.path().filename().string() + "\n" + read_file(entry.path()) + "\n";
      }
    }
    return out;
  }
  long matching(const std::string& pattern) const {
    auto targets = server_.targets();
    std::regex re(pattern);
    return std::count_if(targets.begin(), targets.end(),
                         [&](const std::string& t) { return std::regex_search(t, re); });
  }

  FakeGitLab& server() { return server_; }
  std::vector<long long> sleeps;

 private:
  QuietProgress quiet_;
  std::unique_ptr<GlProjectMiner> miner_;
};

std::string rate_reset_in(int seconds) {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count() + seconds);
}

const std::string kNotes = "issues/2/notes\\?per_page=100&sort=asc$";
const std::string kNotesPage2 = "issues/2/notes\\?sort=asc&page=2";
const std::string kLabels = "issues/3/resource_label_events";

struct FaultCase {
  const char* name;
  Fault fault;
  // Completing runs: requests beyond the clean run's. Failing runs: the requests to the pattern.
  long requests;
  const char* error = nullptr;  // part of the message; nullptr: the run completes
  long long pause = -1;         // a pause the client must have taken (milliseconds)
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<FaultCase> fault_cases() {
  auto status = [](const std::string& pattern, int code, int times = 1) {
    return Fault{.pattern = pattern, .status = code, .times = times};
  };
  const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  return {
      {"Status429WithRetryAfter", {.pattern = kNotes, .status = 429, .retry_after = 7}, 1, nullptr, 7000},
      {"Status429WithoutRetryAfter", status(kNotes, 429), 1, nullptr, 1},
      {"Status429Forever", status(kNotes, 429, -1), kAttempts,
       "GET api/v4/projects/42/issues/2/notes?per_page=100&sort=asc answered 429 Too Many Requests"},
      {"Status500", status(kNotesPage2, 500), 1, "issues/2/notes?sort=asc&page=2&per_page=100"},
      {"Status502", status(kNotesPage2, 502), 1},
      {"Status503", status(kLabels, 503), 1},
      {"Status504", status("/repository/commits\\?per_page=100$", 504), 1},
      {"Status503Forever", status(kLabels, 503, -1), kAttempts,
       "GET api/v4/projects/42/issues/3/resource_label_events?per_page=100 answered 503 Service Unavailable"},
      {"ResetInTheMiddleOfTheBody", {.pattern = kNotesPage2, .keep_answer = true, .reset_after = 100}, 1},
      {"ResetEveryTime",
       {.pattern = kNotesPage2, .times = -1, .keep_answer = true, .reset_after = 100},
       kAttempts,
       "issues/2/notes?sort=asc&page=2"},
      {"StallPastTheTimeout", {.pattern = kNotes, .delay = milliseconds(2500), .keep_answer = true}, 1},
      {"TruncatedJson",
       {.pattern = kNotes, .keep_answer = true, .cut_body = 200},
       1,
       "issues/2/notes?per_page=100&sort=asc is not JSON"},
      {"HtmlErrorPageRetried", {.pattern = kNotes, .status = 502, .body = html}, 1},
      {"HtmlErrorPage500",
       {.pattern = "/merge_requests\\?state=all", .status = 500, .body = html, .times = -1},
       1,
       "GET api/v4/projects/42/merge_requests?state=all answered 500 Internal Server Error"},
      {"TotalsMissingEverywhere",
       {.pattern = ".", .times = -1, .keep_answer = true, .drop_headers = {"x-total", "x-total-pages"}},
       3},  // three counts (both merge-request counts, the branch's commits) are counted over their lists
      {"RateLimitRunningLow",
       {.pattern = "issues/1/participants$",
        .keep_answer = true,
        .add_headers = {{"RateLimit-Remaining", "0"}, {"RateLimit-Reset", rate_reset_in(30)}}},
       0,
       nullptr,
       30000},
  };
}

class ServerFaultsTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ServerFaultsTest, MiningEndsWithTheCleanFilesOrANamedError) {
  const FaultCase& c = GetParam();
  MiningRun run(dataset(4));
  ASSERT_EQ(run.mine(), "");
  const std::string clean = run.files();
  const long clean_requests = static_cast<long>(run.server().targets().size());
  ASSERT_GT(run.matching(c.fault.pattern), 0) << "the pattern must meet a request";

  run.server().add_fault(c.fault);
  const std::string error = run.mine();
  EXPECT_EQ(run.files(), clean);
  if (c.error) {
    EXPECT_THAT(error, AllOf(HasSubstr(c.error), Not(HasSubstr(kToken))));
    EXPECT_EQ(run.matching(c.fault.pattern), c.requests);
  } else {
    EXPECT_EQ(error, "");
    EXPECT_EQ(static_cast<long>(run.server().targets().size()) - clean_requests, c.requests);
  }
  for (long long pause : run.sleeps) EXPECT_LE(pause, 60000);
  if (c.pause >= 0) {
    bool paused = std::any_of(run.sleeps.begin(), run.sleeps.end(), [&](long long p) {
      return p <= c.pause && p >= c.pause - 2000;  // a rate-limit reset is counted from now
    });
    EXPECT_TRUE(paused) << ::testing::PrintToString(run.sleeps);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFaultsTest, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// One answer in twenty fails for a moment, all through a long run (500 issues keep it to seconds).
TEST(ServerFaultsSoak, TransientFailuresAllThroughALongRunLeaveTheCleanFiles) {
  MiningRun run(dataset(500));
  ASSERT_EQ(run.mine(), "");
  const std::string clean = run.files();
  const long clean_requests = static_cast<long>(run.server().targets().size());
  run.server().add_fault({.pattern = ".", .status = 503, .times = -1, .every = 20});
  ASSERT_EQ(run.mine(), "");
  EXPECT_EQ(run.files(), clean);
  const long requests = static_cast<long>(run.server().targets().size());
  EXPECT_EQ(requests - clean_requests, requests / 20);
}

}  // namespace
}  // namespace quarvex
