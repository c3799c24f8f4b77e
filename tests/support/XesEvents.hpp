#pragma once
// The events of an XES log as Quarvex writes it (one attribute per line), read back as activity
// rows, so tests can hold a mined XES log against the CSV log beside it.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/Models/AnalysisModels/ActivityRow.hpp"
#include "support/TempDir.hpp"

namespace quarvex {

inline void PrintTo(const ActivityRow& row, std::ostream* out) {
  *out << row.issue_id << " | " << row.activity << " | " << row.time << " | " << row.actor;
}

}  // namespace quarvex

namespace quarvex::test_support {

inline std::string xml_unescaped(const std::string& text) {
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#9;", "\t"}, {"&#10;", "\n"}, {"&#13;", "\r"}, {"&amp;", "&"}};
  std::string out = text;
  for (const auto& [entity, character] : kEntities) {
    for (std::size_t at = out.find(entity); at != std::string::npos; at = out.find(entity, at + 1)) {
      out.replace(at, entity.size(), character);
    }
  }
  return out;
}

// Every event in file order, with the issue id of its trace and the time back in stored form.
inline std::vector<ActivityRow> xes_events(const std::filesystem::path& path) {
  static const std::regex attribute(R"re(^ *<(string|date) key="([a-z:]+)" value="([^"]*)"/>$)re");
  std::vector<std::string> lines;
  std::istringstream text(read_file(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::vector<ActivityRow> events;
  std::int64_t trace = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == "    <event>") events.push_back({trace, "", "", ""});
    std::smatch match;
    if (!std::regex_match(lines[i], match, attribute)) continue;
    const std::string key = match[2];
    const std::string value = xml_unescaped(match[3]);
    if (lines[i - 1] == "  <trace>") trace = std::stoll(value);
    if (events.empty() || !lines[i].starts_with("      ")) continue;
    if (key == "concept:name") events.back().activity = value;
    if (key == "org:resource") events.back().actor = value;
    if (key == "time:timestamp" && value.ends_with("+00:00")) {
      events.back().time = value.substr(0, value.size() - 6);
      events.back().time[10] = ' ';
    }
  }
  return events;
}

// The rows of a CSV event-log file, header left out.
inline std::vector<ActivityRow> csv_rows(const std::filesystem::path& path) {
  const std::string text = read_file(path);
  return CsvCreator::rows_of_lines(std::string_view(text).substr(text.find("\r\n") + 2));
}

// The rows of several issues, one after the other.
inline std::vector<ActivityRow> rows_of(const std::vector<std::vector<ActivityRow>>& issues) {
  std::vector<ActivityRow> rows;
  for (const auto& issue : issues) rows.insert(rows.end(), issue.begin(), issue.end());
  return rows;
}

// The order an XES log must tell CSV rows in: each issue's run of rows by time, rows of one time
// as they came (stored UTC times sort as text).
inline std::vector<ActivityRow> in_time_order(std::vector<ActivityRow> rows) {
  for (auto run = rows.begin(); run != rows.end();) {
    const auto end =
        std::find_if(run, rows.end(), [&](const ActivityRow& row) { return row.issue_id != run->issue_id; });
    std::stable_sort(run, end, [](const ActivityRow& a, const ActivityRow& b) { return a.time < b.time; });
    run = end;
  }
  return rows;
}

}  // namespace quarvex::test_support
