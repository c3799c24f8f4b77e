#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Runs gitinspector over the Markdown files of a project's wiki clone and keeps its report in
// AnalysisResults/Wiki_Infos/<last folder component>.json. Wiki reports carry page names and
// texts as they are, so they are read leniently.
class WikiMiner {
 public:
  // Creates the report folder (its parent AnalysisResults must exist already).
  WikiMiner();

  // `times`: an empty list for the whole history or one time-range object. No value for an empty path.
  std::optional<Json> mine_wiki(const Json& times, const std::string& repo_path) const;

  // The replacement of the quote repair: every '"' of the match becomes '\''.
  static std::string replaceDoubleQuote(std::string_view match);
  // A single word in double quotes inside a string value gets single quotes; keys, values followed
  // by ',' and a last list element followed by a blank and ']' are left alone.
  static std::string repair_quotes(std::string_view text);
  // Raw control characters inside strings written as \u escapes, so the strict parser accepts them.
  static std::string escape_control_characters_in_strings(std::string_view text);

  // The report's bytes repaired and parsed; a failure names the tool and the report file.
  static Json read_report(std::string_view raw, const std::string& tool, const std::filesystem::path& report_file);

  const std::filesystem::path& report_folder() const { return report_folder_; }

 private:
  std::filesystem::path report_folder_;
};

}  // namespace quarvex
