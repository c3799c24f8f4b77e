#include "Quarvex/Utils/repoCounters.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>

#include "Quarvex/Utils/TimeStringParser.hpp"
#include "Quarvex/Utils/changesCounter.hpp"

namespace quarvex::repoCounters {
namespace {

double round_two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return std::strtod(text, nullptr);
}

std::vector<std::int64_t> per_run_sums(const std::vector<ChangeRecord>& data, std::int64_t ChangeRecord::*key) {
  std::vector<std::int64_t> sums;
  ChangesCounter counter;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i > 0 && data[i].time != data[i - 1].time) {
      sums.push_back(counter.get_count());
      counter.reset();
    }
    counter.inc(data[i].*key);
  }
  if (!data.empty()) sums.push_back(counter.get_count());
  return sums;
}

std::string file_type_text(const Json& name) { return name.is_string() ? name.get<std::string>() : name.dump(); }

void append_file_types(std::string& text, const Json& names, bool skip_star) {
  for (const auto& name : names) {
    if (skip_star && name.is_string() && name.get_ref<const std::string&>() == "*") continue;
    text += ' ';
    text += file_type_text(name);
    text += ',';
  }
}

}  // namespace

Json mean_of(const std::vector<std::int64_t>& values) {
  if (values.empty()) return 0;
  const auto count = static_cast<std::int64_t>(values.size());
  const std::int64_t sum = std::accumulate(values.begin(), values.end(), std::int64_t{0});
  if (sum % count == 0) return sum / count;
  return round_two_decimals(static_cast<double>(sum) / static_cast<double>(count));
}

Json median_of(std::vector<std::int64_t> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return static_cast<double>(values[middle - 1] + values[middle]) / 2.0;
}

std::int64_t get_only_file_commits(const std::vector<ChangeRecord>& data) {
  return std::count_if(data.begin(), data.end(),
                       [](const ChangeRecord& r) { return r.insertions == 0 && r.deletions == 0; });
}

CommitStatModel get_commits_stat(const std::vector<CommitRecord>& data) {
  std::map<std::string, std::int64_t> per_date;
  for (const auto& record : data) {
    ++per_date[*TimeStringParser::format_git_log_time_string_date_only(record.time)];
  }
  if (per_date.empty()) return {};
  std::vector<std::int64_t> counts;
  for (const auto& [date, count] : per_date) counts.push_back(count);
  return {static_cast<std::int64_t>(per_date.size()), mean_of(counts), median_of(counts)};
}

InsertionsDeletionsModel get_inserts_and_deletion(const std::vector<ChangeRecord>& data) {
  std::set<std::string> dates;
  for (const auto& record : data) dates.insert(record.time);
  if (data.empty()) return {};
  std::vector<std::int64_t> insertions, deletions, changed_files;
  std::int64_t total_insertions = 0, total_deletions = 0;
  for (const auto& record : data) {
    total_deletions += record.deletions;
    total_insertions += record.insertions;
    insertions.push_back(record.insertions);
    deletions.push_back(record.deletions);
    changed_files.push_back(record.changed_files);
  }
  const auto files_per_day = per_run_sums(data, &ChangeRecord::changed_files);
  const auto inserts_per_day = per_run_sums(data, &ChangeRecord::insertions);
  const auto deletions_per_day = per_run_sums(data, &ChangeRecord::deletions);
  return {static_cast<std::int64_t>(data.size()),
          static_cast<std::int64_t>(dates.size()),
          total_deletions,
          total_insertions,
          median_of(insertions),
          mean_of(insertions),
          median_of(deletions),
          mean_of(deletions),
          median_of(changed_files),
          mean_of(changed_files),
          median_of(inserts_per_day),
          mean_of(inserts_per_day),
          median_of(deletions_per_day),
          mean_of(deletions_per_day),
          median_of(files_per_day),
          mean_of(files_per_day)};
}

std::string get_all_file_types(const Json& used, const Json& unused) {
  std::string text;
  append_file_types(text, used, false);
  append_file_types(text, unused, true);
  if (!text.empty()) text.pop_back();
  return text;
}

std::string get_used_file_types(const Json& used) {
  std::string text;
  append_file_types(text, used, false);
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace quarvex::repoCounters
