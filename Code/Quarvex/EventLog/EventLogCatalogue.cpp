#include "Quarvex/EventLog/EventLogCatalogue.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fstream>

#include "Quarvex/EventLog/EventLogKeys.hpp"
#include "Quarvex/EventLog/EventLogName.hpp"
#include "Quarvex/Utils/CivilCalendar.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

struct LogName {
  std::string project;
  std::string project_id;
};

// "Event_Logs_<name>_<id>": the id is the digits after the last '_', the name may hold '_'.
std::optional<LogName> parse_log_name(const std::string& stem) {
  const std::string prefix(kEventLogPrefix);
  if (stem.rfind(prefix, 0) != 0) return std::nullopt;
  std::size_t cut = stem.rfind('_');
  if (cut < prefix.size()) return std::nullopt;
  std::string id = stem.substr(cut + 1);
  if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t name_start = prefix.size();
  return LogName{stem.substr(name_start, cut > name_start ? cut - name_start : 0), id};
}

std::int64_t written_seconds(const fs::path& file) {
  auto written = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  return std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
}

// The log's server: "_gitlab_url" is written last, so the file's end tells it without reading a
// log of many megabytes whole. Nothing for logs mined before the key existed.
std::optional<std::string> server_at_end_of(const fs::path& file) {
  constexpr std::streamoff kTail = 4096;
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (!in || size <= 0) return std::nullopt;
  in.seekg(std::max<std::streamoff>(0, size - kTail));
  std::string tail(static_cast<std::size_t>(std::min(size, kTail)), '\0');
  if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return std::nullopt;
  const std::string key = "\"" + std::string(log_keys::project::gitlab_url) + "\"";
  std::size_t at = tail.rfind(key);
  if (at == std::string::npos) return std::nullopt;
  at = tail.find_first_not_of(" \t\r\n", at + key.size());
  if (at == std::string::npos || tail[at] != ':') return std::nullopt;
  const std::size_t start = tail.find_first_not_of(" \t\r\n", at + 1);
  if (start == std::string::npos || tail[start] != '"') return std::nullopt;
  for (std::size_t end = start + 1; end < tail.size(); ++end) {
    if (tail[end] == '\\') {
      ++end;
    } else if (tail[end] == '"') {
      const Json value = Json::parse(tail.substr(start, end - start + 1), nullptr, false);
      if (!value.is_string() || value.get<std::string>().empty()) return std::nullopt;
      return value.get<std::string>();
    }
  }
  return std::nullopt;
}

}  // namespace

std::string utc_text(std::int64_t seconds) {
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t in_day = seconds - days * 86400;
  CivilDate date = civil_from_days(days);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", date.year, date.month, date.day,
                static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
  return text;
}

Json event_log_catalogue(const fs::path& json_folder) {
  struct Entry {
    std::int64_t written;
    Json record;
  };
  std::vector<Entry> entries;
  std::error_code missing;
  for (const auto& item : fs::directory_iterator(json_folder, missing)) {
    if (!item.is_regular_file() || item.path().extension() != ".json") continue;
    std::optional<LogName> name = parse_log_name(item.path().stem().string());
    if (!name) continue;
    std::int64_t written = written_seconds(item.path());
    Json record = {{"file", item.path().filename().string()},
                   {"project", name->project},
                   {"projectId", name->project_id},
                   {"minedAt", utc_text(written)},
                   {"bytes", static_cast<std::int64_t>(item.file_size())}};
    if (std::optional<std::string> server = server_at_end_of(item.path())) record["server"] = *server;
    entries.push_back({written, std::move(record)});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.written != b.written ? a.written > b.written : a.record["file"] < b.record["file"];
  });
  Json list = Json::array();
  for (Entry& entry : entries) list.push_back(std::move(entry.record));
  return list;
}

}  // namespace quarvex
