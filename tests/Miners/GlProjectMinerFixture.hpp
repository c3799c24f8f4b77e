#pragma once
// The miner against a fake GitLab holding the example issue: the fixture of the miner's suites.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Quarvex/Miners/GlProjectMiner.hpp"
#include "support/ConnectedFake.hpp"
#include "support/GitLabJson.hpp"
#include "support/TempDir.hpp"
#include "support/TestDoubles.hpp"

namespace quarvex::miner_test {

namespace fs = std::filesystem;
using test_support::issue;
using test_support::label_event;
using test_support::note;
using test_support::project;
using test_support::read_file;
using test_support::user;

inline constexpr const char* kToken = "glpat-a";

// The example issue: a comment and four system notes that make six records.
inline Json example_issue() {
  Json notes = {note(1, false, "Looks good @bob", "J\u00fcrgen"),
                note(2, true, "assigned to @alice and unassigned @bob"), note(3, true, "added ~12 ~15 labels"),
                note(4, true, "removed ~12 label"), note(5, true, "closed")};
  Json events = {label_event("add", {{"id", 12}, {"name", "Urgent"}}),
                 label_event("remove", {{"id", 15}, {"name", "Doing"}}), label_event("add", nullptr)};
  Json result = issue(1, notes, events);
  result["closed_at"] = "2021-05-05T00:00:00.000Z";
  result["assignee"] = user("Alice");
  result["milestone"] = {{"id", 3}};
  result["description"] = "Text";
  return result;
}

// The CSV log of example_issue(), its notes all written at `row_time`.
inline std::string example_issue_csv(const std::string& row_time) {
  return "ID,Activity,Time,Actor\r\n"
         "1,created,2021-05-01 10:30:45.678,Ann\r\n"
         "1,commented on," +
         row_time +
         ",J\u00fcrgen\r\n"
         "1,unassigned," +
         row_time +
         ",Ann\r\n"
         "1,assigned to," +
         row_time +
         ",Ann\r\n"
         "1,Urgent," +
         row_time +
         ",Ann\r\n"
         "1,Doing," +
         row_time +
         ",Ann\r\n"
         "1,closed," +
         row_time +
         ",Ann\r\n"
         "1,Urgent,2021-05-04 00:00:00.000,Ann\r\n"
         "1,(deleted label),2021-05-04 00:00:00.000,Ann\r\n";
}

inline Json dataset() {
  return {{"token", kToken},
          {"projects", {project(42, "Team Board", {example_issue()}), project(7, "empty", Json::array())}},
          {"groups",
           {{{"id", 3}, {"name", "team"}, {"projects", {7, 42}}},
            {{"id", 4}, {"name", "none"}, {"projects", Json::array()}}}}};
}

class GlProjectMinerTest : public ::testing::Test, protected test_support::ConnectedFake {
 protected:
  GlProjectMinerTest() : ConnectedFake(dataset(), kToken) {}
  // The miner on project-less client pointed at the fake server, with an empty request log.
  GlProjectMiner& miner() {
    if (!miner_) {
      connect();
      miner_ = std::make_unique<GlProjectMiner>();
    }
    server_.clear_log();
    return *miner_;
  }
  fs::path json_file(const std::string& base) const {
    return dir_ / "AnalysisResults/Event_Logs/json" / (base + ".json");
  }
  fs::path csv_file(const std::string& base) const { return dir_ / "AnalysisResults/Event_Logs/csv" / (base + ".csv"); }
  fs::path xes_file(const std::string& base) const { return dir_ / "AnalysisResults/Event_Logs/xes" / (base + ".xes"); }
  fs::path ocel_file(const std::string& base) const {
    return dir_ / "AnalysisResults/Event_Logs/ocel" / (base + ".jsonocel");
  }
  Json mined_json(const std::string& base) const { return Json::parse(read_file(json_file(base))); }

  test_support::RecordingProgress progress_;
  std::unique_ptr<GlProjectMiner> miner_;
};

}  // namespace quarvex::miner_test
