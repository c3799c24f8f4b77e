#pragma once
// The default front end: the page in a browser window, talking to the commands over the bridge.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"

namespace quarvex {

struct UiOptions {
  std::optional<int> port;                                         // else a free one
  bool open_browser = true;                                        // false: print the page's URL instead
  std::optional<std::filesystem::path> web_dir;                    // else web/ here, else web/ beside the executable
  bool demo = false;                                               // the sample server and its own folder
  std::chrono::milliseconds close_grace{std::chrono::seconds(5)};  // window gone for this long: end
  std::optional<std::chrono::milliseconds> no_page_limit;          // no page by then: end
  bool report_address = false;  // tell the page address to the Quarvex that started this one
};

// Reads `[--demo] [--port N] [--no-browser] [--web DIR]` (the arguments after the program name),
// and --report-address, which only a Quarvex starting another one gives.
// Throws QuarvexError with a usage hint on anything else.
UiOptions parse_ui_options(const std::vector<std::string>& args);

// The folder to serve; throws QuarvexError naming the places looked at when there is none.
std::filesystem::path find_web_dir(const UiOptions& options);

// Serves the page, opens it, and returns when its window has closed: 0, or 1 after printing why
// the page could not be served. Progress goes to the page as well as to standard output.
int run_ui_mode(const CommandRegistry& registry, const UiOptions& options);

}  // namespace quarvex
