#pragma once
#include <optional>
#include <string>

namespace quarvex {

class FolderDialog {
 public:
  virtual ~FolderDialog() = default;
  // The chosen folder, or nullopt when the user cancelled. Throws when no dialog can be shown.
  virtual std::optional<std::string> choose(const std::string& title) = 0;
};

}  // namespace quarvex
