#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "Quarvex/EventLog/EventLogCatalogue.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

void write_at(const fs::path& file, const std::string& text, std::int64_t seconds) {
  std::ofstream(file, std::ios::binary) << text;
  auto when = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

TEST(EventLogCatalogue, ListsEventLogsNewestFirstWithNameIdTimeAndSize) {
  TempDir dir;
  write_at(dir / "Event_Logs_alpha_7.json", "{}", 951782400);                  // 2000-02-29
  write_at(dir / "Event_Logs_team_beta tools_12.json", "[1, 2]", 1798761599);  // name holds '_'
  write_at(dir / "Event_Logs_alpha_7.csv", "ID\r\n", 1798761599);              // the CSV twin
  write_at(dir / "Event_Logs_noid.json", "{}", 0);
  write_at(dir / "Event_Logs_alpha_7.json.tmp", "{", 0);
  write_at(dir / "notes.json", "{}", 0);
  fs::create_directory(dir / "Event_Logs_folder_3.json");

  Json expected = Json::parse(R"([
    {"file": "Event_Logs_team_beta tools_12.json", "project": "team_beta tools", "projectId": "12",
     "minedAt": "2026-12-31T23:59:59Z", "bytes": 6},
    {"file": "Event_Logs_alpha_7.json", "project": "alpha", "projectId": "7",
     "minedAt": "2000-02-29T00:00:00Z", "bytes": 2}])");
  EXPECT_EQ(event_log_catalogue(dir.path()), expected);
}

// Whoever mined it (a project, a group, a list), the log's last key names its server.
TEST(EventLogCatalogue, TellsTheServerTheLogWasMinedFrom) {
  TempDir dir;
  const std::string issues = R"("_issues": [{"_title": "\"_gitlab_url\": \"https://decoy.example/\""}])";
  write_at(dir / "Event_Logs_alpha_7.json",
           "{" + issues + R"(, "_gitlab_url": "https://gitlab.example.com/a\"b/"})", 200);
  write_at(dir / "Event_Logs_beta_8.json", "{" + issues + "}", 100);         // mined before the key existed
  write_at(dir / "Event_Logs_gamma_9.json", R"({"_gitlab_url": ""})", 50);  // none recorded
  write_at(dir / "Event_Logs_delta_10.json", R"({"_gitlab_url": "https://cut.example/)", 0);
  const Json listed = event_log_catalogue(dir.path());
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].value("server", "none"), "https://gitlab.example.com/a\"b/");
  for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(listed[i].contains("server")) << listed[i].dump();
}

TEST(EventLogCatalogue, MissingFolderListsNothing) {
  TempDir dir;
  EXPECT_EQ(event_log_catalogue(dir / "absent"), Json::array());
}

TEST(EventLogCatalogue, UtcTextAcrossYearsAndLeapDays) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {946684799, "1999-12-31T23:59:59Z"}, {951782400, "2000-02-29T00:00:00Z"},
      {1798761599, "2026-12-31T23:59:59Z"}, {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(utc_text(seconds), text) << seconds;
}

}  // namespace
}  // namespace quarvex
