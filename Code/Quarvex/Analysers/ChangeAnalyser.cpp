#include "Quarvex/Analysers/ChangeAnalyser.hpp"

#include <charconv>
#include <algorithm>

#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Analysers/gitLog.hpp"
#include "Quarvex/Utils/TimeStringParser.hpp"

namespace quarvex {
namespace {

bool all_digits(std::string_view token) {
  return !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
}

// A run of digits too long for any count (an author's name can hold one) is not a count.
std::optional<std::int64_t> first_count(std::string_view field) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";  // what >> skips in the C locale
  for (std::size_t start = field.find_first_not_of(kSpace); start != std::string_view::npos;) {
    const std::size_t end = std::min(field.find_first_of(kSpace, start), field.size());
    const std::string_view token = field.substr(start, end - start);
    std::int64_t count = 0;
    if (all_digits(token) && std::from_chars(token.data(), token.data() + token.size(), count).ec == std::errc()) {
      return count;
    }
    start = field.find_first_not_of(kSpace, end);
  }
  return std::nullopt;
}

// "3 files changed, 10 insertions(+), 2 deletions(-)", either count may be missing.
void read_summary(const std::vector<std::string>& fields, ChangeRecord& record) {
  record.changed_files = first_count(fields[0]).value_or(0);
  for (std::size_t i = 1; i < fields.size(); ++i) {
    auto count = first_count(fields[i]);
    if (!count) continue;
    if (fields[i].find("insertion") != std::string::npos) record.insertions = *count;
    if (fields[i].find("deletion") != std::string::npos) record.deletions = *count;
  }
}

bool read_decoded_shortstat_line(const std::string& line, ChangeRecord& record) {
  if (line.find("changed") == std::string::npos) return false;
  read_summary(git_log::split_at(line, ','), record);
  return true;
}

}  // namespace

std::vector<ChangeRecord> ChangeAnalyser::get_changes_info_data(const Json& times, const std::string& repo_path) const {
  return changes_analysis(times, repo_path);
}

std::vector<ChangeRecord> ChangeAnalyser::get_changes_info_data_user(const Json& times, const std::string& repo_path,
                                                                     const std::string& author_name) const {
  return changes_analysis_user(times, repo_path, author_name);
}

std::vector<ChangeRecord> ChangeAnalyser::changes_analysis(const Json& times, const std::string& repo_path) {
  return GitHistory::read(repo_path, times).changes();
}

std::vector<ChangeRecord> ChangeAnalyser::changes_analysis_user(const Json& times, const std::string& repo_path,
                                                                const std::string& author_name) {
  return GitHistory::read(repo_path, times).lists_of(author_name).changes;
}

std::vector<ChangeRecord> ChangeAnalyser::parse_change_list(std::string_view output,
                                                            const std::optional<std::string>& author_name,
                                                            char separator) {
  std::vector<ChangeRecord> records;
  for (auto& entry : parse_change_entries(output, separator)) {
    if (!author_name || entry.author == *author_name) records.push_back(std::move(entry.record));
  }
  return records;
}

std::vector<ChangeAnalyser::AuthoredChange> ChangeAnalyser::parse_change_entries(std::string_view output,
                                                                                 char separator) {
  std::vector<AuthoredChange> entries;
  std::optional<ChangeRecord> current;
  std::string current_author;
  for (auto raw : git_log::lines(output)) {
    const std::string line = git_log::decode_line(raw);
    if (line.starts_with("timestamp")) {
      // A marker is never a summary, whatever words the author's name holds.
      const auto fields = git_log::split_at(line, separator);
      current = ChangeRecord{
          *TimeStringParser::format_git_log_time_string_date_only(fields.size() > 1 ? fields[1] : ""), 0, 0, 0};
      current_author = fields.size() > 2 ? fields[2] : "";
      continue;
    }
    if (current && read_decoded_shortstat_line(line, *current)) entries.push_back({current_author, *current});
  }
  return entries;
}

bool ChangeAnalyser::read_shortstat_line(std::string_view raw_line, ChangeRecord& record) {
  return read_decoded_shortstat_line(git_log::decode_line(raw_line), record);
}

}  // namespace quarvex
