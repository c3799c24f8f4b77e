#pragma once
#include "Quarvex/Platform/FolderDialog.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"

namespace quarvex {

// A dialog program run as a child: QUARVEX_FOLDER_DIALOG (run as `PROGRAM TITLE`) when set,
// else zenity, else kdialog. It prints the chosen folder; a non-zero exit means cancelled.
class ProgramFolderDialog : public FolderDialog {
 public:
  explicit ProgramFolderDialog(ProcessRunner& runner) : runner_(runner) {}
  std::optional<std::string> choose(const std::string& title) override;

 private:
  ProcessRunner& runner_;
};

}  // namespace quarvex
