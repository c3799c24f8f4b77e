#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quarvex/Models/AnalysisModels/ChangeRecord.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Files changed and lines inserted and deleted per commit, from `git log --shortstat`, read
// afresh (one `git log` pass) on every call. Commits that changed no file have no record.
class ChangeAnalyser {
 public:
  std::vector<ChangeRecord> get_changes_info_data(const Json& times, const std::string& repo_path) const;
  std::vector<ChangeRecord> get_changes_info_data_user(const Json& times, const std::string& repo_path,
                                                       const std::string& author_name) const;

  static std::vector<ChangeRecord> changes_analysis(const Json& times, const std::string& repo_path);
  static std::vector<ChangeRecord> changes_analysis_user(const Json& times, const std::string& repo_path,
                                                         const std::string& author_name);

  // The parser, over what git printed. With `author_name` only that author's commits are kept.
  // `separator`: what the format put between the marker's fields.
  static std::vector<ChangeRecord> parse_change_list(std::string_view output,
                                                     const std::optional<std::string>& author_name,
                                                     char separator = ',');

  // Every record with the name its marker line carried ("" when none): what the one-author
  // form compares with the author.
  struct AuthoredChange {
    std::string author;
    ChangeRecord record;
  };
  static std::vector<AuthoredChange> parse_change_entries(std::string_view output, char separator = ',');

  // The counts of a --shortstat line ("3 files changed, 10 insertions(+), 2 deletions(-)") into
  // `record`; false, and `record` untouched, for any other line.
  static bool read_shortstat_line(std::string_view raw_line, ChangeRecord& record);
};

}  // namespace quarvex
