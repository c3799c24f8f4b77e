#include "Quarvex/Utils/dataVisualisationRepository.hpp"

#include <algorithm>
#include <unordered_map>

#include "Quarvex/Utils/TimeStringParser.hpp"
#include "Quarvex/Utils/changesCounter.hpp"
#include "Quarvex/Utils/repoCounters.hpp"

namespace quarvex {
namespace {

Json entry(const Json& name, const Json& value) { return Json{{"name", name}, {"value", value}}; }
Json series(const std::string& name, Json entries) { return Json{{"name", name}, {"series", std::move(entries)}}; }

Json sorted(Json entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
    return a.at("name").get_ref<const std::string&>() < b.at("name").get_ref<const std::string&>();
  });
  return entries;
}

std::int64_t report_sum(const Json& authors, const char* key) {
  std::int64_t sum = 0;
  for (const auto& author : authors) sum += author.at(key).get<std::int64_t>();
  return sum;
}

std::int64_t change_sum(const std::vector<ChangeRecord>& data, std::int64_t ChangeRecord::*key) {
  std::int64_t sum = 0;
  for (const auto& record : data) sum += record.*key;
  return sum;
}

std::int64_t ChangeRecord::*member_of(const std::string& key) {
  if (key == "changed_files") return &ChangeRecord::changed_files;
  if (key == "insertions") return &ChangeRecord::insertions;
  return &ChangeRecord::deletions;
}

Json report_chart(const Json& authors, const char* value_key) {
  Json entries = Json::array();
  for (const auto& author : authors) entries.push_back(entry(author.at("name"), author.at(value_key)));
  return sorted(std::move(entries));
}

}  // namespace

Json RepositoryDataVisualiser::make_single_line_chart_data(std::vector<CommitRecord>& data, const std::string& name) {
  for (auto& record : data) record.time = *TimeStringParser::format_git_log_time_string_date_only(record.time);
  std::vector<std::pair<std::string, std::int64_t>> per_date;
  std::unordered_map<std::string, std::size_t> index_of;
  for (const auto& record : data) {
    auto [it, added] = index_of.try_emplace(record.time, per_date.size());
    if (added) per_date.emplace_back(record.time, 0);
    ++per_date[it->second].second;
  }
  Json entries = Json::array();
  for (const auto& [date, count] : per_date) entries.push_back(entry(date, count));
  return Json::array({series(name, std::move(entries))});
}

Json RepositoryDataVisualiser::make_multi_line_chart_data(const std::vector<ChangeRecord>& data) const {
  Json result = Json::array();
  for (const auto& key : keys_) {
    const auto member = member_of(key);
    Json entries = Json::array();
    if (!data.empty()) {
      std::string current = data.front().time;
      ChangesCounter counter;
      for (const auto& record : data) {
        if (record.time != current) {
          entries.push_back(entry(current, counter.get_count()));
          current = record.time;
          counter.reset();
        }
        counter.inc(record.*member);
      }
      entries.push_back(entry(current, counter.get_count()));
    }
    result.push_back(series(key, std::move(entries)));
  }
  return result;
}

Json RepositoryDataVisualiser::make_commit_pi_chat_data(std::int64_t merged_mrs, std::int64_t coding_related,
                                                        std::int64_t binary_files, std::int64_t manual_merges) {
  return Json::array({entry("Coding related", coding_related), entry("Merged Merge Requests", merged_mrs),
                      entry("Binary file commit", binary_files), entry("Manual merges", manual_merges)});
}

Json RepositoryDataVisualiser::make_total_vs_coding_related_insertions_chart_data(const std::vector<ChangeRecord>& data,
                                                                                  const Json& gitinspector_data) {
  const std::int64_t coding = report_sum(gitinspector_data, "insertions");
  return Json::array(
      {entry("Coding related", coding), entry("Others", change_sum(data, &ChangeRecord::insertions) - coding)});
}

Json RepositoryDataVisualiser::make_total_vs_coding_related_chart_deletions_data(const std::vector<ChangeRecord>& data,
                                                                                 const Json& gitinspector_data) {
  const std::int64_t coding = report_sum(gitinspector_data, "deletions");
  return Json::array(
      {entry("Coding related", coding), entry("Others", change_sum(data, &ChangeRecord::deletions) - coding)});
}

Json RepositoryDataVisualiser::make_total_changes_chart_data(std::int64_t total_insertions,
                                                             std::int64_t total_deletions) {
  return Json::array({entry("Insertions", total_insertions), entry("Deletions", total_deletions)});
}

Json RepositoryDataVisualiser::make_coding_related_changes_chart_data(const Json& gitinspector_data) {
  return Json::array({entry("Insertions", report_sum(gitinspector_data, "insertions")),
                      entry("Deletions", report_sum(gitinspector_data, "deletions"))});
}

Json RepositoryDataVisualiser::make_group_commit_pi_chart(const std::vector<AuthorEntry>& user_data) {
  Json entries = Json::array();
  for (const auto& user : user_data) entries.push_back(entry(user.author, user.total_commits));
  return sorted(std::move(entries));
}

Json RepositoryDataVisualiser::make_insert_deletions_group_bar_chart(
    const std::vector<AuthorChangeList>& all_user_change_data) {
  Json insertions = Json::array();
  Json deletions = Json::array();
  for (const auto& user : all_user_change_data) {
    const auto totals = repoCounters::get_inserts_and_deletion(user.data);
    if (totals.total_insertions() != 0) insertions.push_back(entry(user.user, totals.total_insertions()));
    if (totals.total_deletions() != 0) deletions.push_back(entry(user.user, totals.total_deletions()));
  }
  return Json::array(
      {series("Insertions", sorted(std::move(insertions))), series("Deletions", sorted(std::move(deletions)))});
}

Json RepositoryDataVisualiser::make_group_commit_pi_chart_gitinspector(const Json& gitinspector_data) {
  return report_chart(gitinspector_data, "commits");
}

Json RepositoryDataVisualiser::make_insert_deletions_group_bar_chart_gitinspector(const Json& gitinspector_data) {
  return Json::array({series("Insertions", report_chart(gitinspector_data, "insertions")),
                      series("Deletions", report_chart(gitinspector_data, "deletions"))});
}

Json RepositoryDataVisualiser::make_surviced_pi_chart(const Json& data) { return report_chart(data, "rows"); }

}  // namespace quarvex
