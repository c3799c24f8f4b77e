#include "Quarvex/Platform/ProgramFolderDialog.hpp"

#include <cstdlib>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

std::vector<std::string> dialog_command(const std::string& title) {
  if (const char* program = std::getenv("QUARVEX_FOLDER_DIALOG"); program && *program) {
    return {program, title};
  }
  if (find_on_path("zenity")) {
    return {"zenity", "--file-selection", "--directory", "--modal", "--title=" + title};
  }
  if (find_on_path("kdialog")) {
    return {"kdialog", "--getexistingdirectory", ".", "--title", title};
  }
  throw QuarvexError(
      "No folder dialog available: install zenity (apt-get install zenity) or kdialog, "
      "or set QUARVEX_FOLDER_DIALOG to a program that prints the chosen folder");
}

}  // namespace

std::optional<std::string> ProgramFolderDialog::choose(const std::string& title) {
  ProcessResult result = runner_.run({.argv = dialog_command(title)});
  if (result.exit_code != 0) return std::nullopt;
  std::string folder = result.out;
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  return folder;
}

}  // namespace quarvex
