#pragma once
// The command surface: one instance of every service, built at start-up in a fixed order, and
// the commands that the page calls by name.
#include "Quarvex/ConnectionServices/CommandRegistry.hpp"

namespace quarvex {

class UICommandsReceiver {
 public:
  UICommandsReceiver();  // prints "UICommandsReceiver ready"
};

// Builds every service in start-up order (creating the AnalysisResults folders in the working
// directory) and prints the two ready lines. Call once, before the first command.
void start_services();

// Every command, registered under its own name. start_services() must have run.
CommandRegistry make_command_registry();

}  // namespace quarvex
