#pragma once
// The command surface: one instance of every service, built at start-up in a fixed order, and
// the commands that the page calls by name.
#include <filesystem>
#include <optional>
#include <string>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"

namespace quarvex {

class UICommandsReceiver {
 public:
  UICommandsReceiver();  // prints "UICommandsReceiver ready"
};

// Demo mode, as get_state tells the page, with the sample clones chosen as the git and wiki folders.
struct DemoState {
  std::string server_url;
  std::string git_folder;
  std::string wiki_folder;
};

// Builds every service in start-up order (creating the AnalysisResults folders in the working
// directory) and prints the two ready lines. Call once, before the first command.
void start_services(const std::optional<DemoState>& demo = std::nullopt);

// The page's folder, which a demo Quarvex started from the page serves as well.
void set_page_folder(const std::filesystem::path& web_dir);

// Every command, registered under its own name. start_services() must have run.
CommandRegistry make_command_registry();

}  // namespace quarvex
