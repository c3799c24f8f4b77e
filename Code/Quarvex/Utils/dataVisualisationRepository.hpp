#pragma once
// The repository charts: commits and changes per day, pies that split commits and changed lines
// into kinds, and the authors side by side. Entries are {"name", "value"}; series are
// {"name", "series"}. Sorted charts go by the names' character codes, equal names kept in order.
#include <cstdint>
#include <string>
#include <vector>

#include "Quarvex/Models/AnalysisModels/AuthorChangeList.hpp"
#include "Quarvex/Models/AnalysisModels/AuthorEntry.hpp"
#include "Quarvex/Models/AnalysisModels/ChangeRecord.hpp"
#include "Quarvex/Models/AnalysisModels/CommitRecord.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class RepositoryDataVisualiser {
 public:
  // Commits per UTC date, dates in the order they first occur. Rewrites each record's time to its
  // UTC date in place: take anything that needs the full time before this.
  static Json make_single_line_chart_data(std::vector<CommitRecord>& data, const std::string& name);
  // One series per key of `keys()`, summed over runs of consecutive equal dates.
  Json make_multi_line_chart_data(const std::vector<ChangeRecord>& data) const;

  static Json make_commit_pi_chat_data(std::int64_t merged_mrs, std::int64_t coding_related, std::int64_t binary_files,
                                       std::int64_t manual_merges);
  // "Others" is the plain difference to the report's lines; negative when the report counts more.
  static Json make_total_vs_coding_related_insertions_chart_data(const std::vector<ChangeRecord>& data,
                                                                 const Json& gitinspector_data);
  static Json make_total_vs_coding_related_chart_deletions_data(const std::vector<ChangeRecord>& data,
                                                                const Json& gitinspector_data);
  static Json make_total_changes_chart_data(std::int64_t total_insertions, std::int64_t total_deletions);
  static Json make_coding_related_changes_chart_data(const Json& gitinspector_data);

  static Json make_group_commit_pi_chart(const std::vector<AuthorEntry>& user_data);
  // Authors without inserted (deleted) lines are left out of "Insertions" ("Deletions").
  static Json make_insert_deletions_group_bar_chart(const std::vector<AuthorChangeList>& all_user_change_data);
  static Json make_group_commit_pi_chart_gitinspector(const Json& gitinspector_data);
  // Every report author in both series, zeros included.
  static Json make_insert_deletions_group_bar_chart_gitinspector(const Json& gitinspector_data);
  static Json make_surviced_pi_chart(const Json& data);

  const std::vector<std::string>& keys() const { return keys_; }

 private:
  std::vector<std::string> keys_{"changed_files", "insertions", "deletions"};
};

}  // namespace quarvex
