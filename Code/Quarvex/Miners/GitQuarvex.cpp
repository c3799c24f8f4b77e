#include "Quarvex/Miners/GitQuarvex.hpp"

#include <vector>

#include "Quarvex/Miners/gitinspectorRun.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/gitTimeBox.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex {
namespace {

std::vector<std::string> arguments(const Json& times, const std::string& folder) {
  auto box = time_box_of(times);
  if (!box) return {"--format=json", "-m", "-r", "-l", "-T", "-w", folder};
  auto bounds = since_until_arguments(*box);
  return {"--format=json", "-m", bounds[0], bounds[1], "-l", "-r", "-T", "-w", folder};
}

}  // namespace

GitQuarvex::GitQuarvex() : report_folder_("AnalysisResults/Git_Infos") {
  std::filesystem::create_directory(report_folder_);
}

std::optional<Json> GitQuarvex::mine_repo(const Json& times, const std::string& repo_path) const {
  if (repo_path.empty()) return std::nullopt;
  auto report_file = report_folder_ / (gitinspector_run::report_name(repo_path) + ".json");
  std::string tool = gitinspector_run::program();
  gitinspector_run::run(tool, arguments(times, repo_path), report_file);
  std::string text = gitinspector_run::read_file(report_file);
  if (!utf8::is_valid(text)) {
    throw QuarvexError(tool + " left no valid JSON in " + report_file.string() + ": the text is not valid UTF-8");
  }
  return gitinspector_run::parse(utf8::normalize_line_ends(text), tool, report_file);
}

}  // namespace quarvex
