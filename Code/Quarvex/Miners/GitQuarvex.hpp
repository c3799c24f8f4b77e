#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Runs gitinspector over a project's git clone and keeps its JSON report in
// AnalysisResults/Git_Infos/<last folder component>.json.
class GitQuarvex {
 public:
  // Creates the report folder (its parent AnalysisResults must exist already).
  GitQuarvex();

  // `times`: an empty list for the whole history or one time-range object. No value for an empty
  // path. The report is read strictly: invalid UTF-8 or raw control characters in strings fail.
  std::optional<Json> mine_repo(const Json& times, const std::string& repo_path) const;

  const std::filesystem::path& report_folder() const { return report_folder_; }

 private:
  std::filesystem::path report_folder_;
};

}  // namespace quarvex
