#include "Quarvex/Miners/gitinspectorRun.hpp"

#include <cstdlib>

#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex::gitinspector_run {
namespace {

bool is_executable_file(const std::filesystem::path& file) {
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  using std::filesystem::perms;
  return !ec && std::filesystem::is_regular_file(status) && (status.permissions() & perms::owner_exec) != perms::none;
}

}  // namespace

std::string program() {
  if (const char* configured = std::getenv("QUARVEX_GITINSPECTOR"); configured && *configured) return configured;
  if (auto dir = executable_dir(); !dir.empty() && is_executable_file(dir / "gitinspector")) {
    return (dir / "gitinspector").string();
  }
  return "gitinspector";
}

std::string report_name(const std::string& repo_path) {
  auto slash = repo_path.rfind('/');
  return slash == std::string::npos ? repo_path : repo_path.substr(slash + 1);
}

void run(const std::string& tool, const std::vector<std::string>& arguments, const std::filesystem::path& report_file) {
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  try {
    process_runner().run({.argv = argv, .stdout_file = report_file});
  } catch (const QuarvexError& e) {
    throw QuarvexError(std::string(e.what()) + " (gitinspector report " + report_file.string() + ")");
  }
}

std::string read_file(const std::filesystem::path& file) {
  std::optional<std::string> text = read_whole_file(file);
  if (!text) throw QuarvexError("cannot read gitinspector report " + file.string());
  return std::move(*text);
}

Json parse(const std::string& text, const std::string& tool, const std::filesystem::path& report_file) {
  try {
    return parse_json_input(text, "the report");
  } catch (const JsonInputError& e) {
    throw QuarvexError(tool + " left no valid JSON in " + report_file.string() + ": " + e.what());
  }
}

}  // namespace quarvex::gitinspector_run
