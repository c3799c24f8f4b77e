// Quarvex: mines GitLab projects into event logs and analyses them; serves its page locally.
//   quarvex [--port N] [--no-browser] [--web DIR]   the page (default)
//   quarvex --demo [page options]                   the page against the built-in sample GitLab,
//                                                   working in ../quarvex-demo
//   quarvex --script FILE                           commands from FILE ('-' = standard input)
#include <filesystem>
#include <fstream>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ScriptMode.hpp"
#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"
#include "Quarvex/ConnectionServices/UiMode.hpp"
#include "Quarvex/Platform/BackgroundProgram.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Platform/TerminationSignals.hpp"
#include "Quarvex/SampleServer/DemoMode.hpp"
#include "Quarvex/Utils/Errors.hpp"

namespace {

int run_script_file(const quarvex::CommandRegistry& registry, const std::string& file) {
  if (file == "-") return quarvex::run_script(registry, std::cin, std::cout, std::cerr);
  std::ifstream in(file);
  if (!in) {
    std::cerr << "error: cannot read script " << file << std::endl;
    return 1;
  }
  return quarvex::run_script(registry, in, std::cout, std::cerr);
}

// The sample server, its folder and clones; the program then works in that folder, so the
// user's own token file and AnalysisResults stay untouched.
quarvex::DemoSession enter_demo(quarvex::UiOptions& options) {
  const std::filesystem::path folder = quarvex::demo_folder_beside(std::filesystem::current_path());
  quarvex::PosixProcessRunner runner;
  quarvex::DemoSession session = quarvex::start_demo(folder, runner);
  std::filesystem::current_path(session.folder);
  options.no_page_limit = quarvex::demo_no_page_limit();
  std::cout << "Demo mode: the sample GitLab serves " << session.server_url << ", working in "
            << session.folder.string() << std::endl;
  return session;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> script;
  quarvex::UiOptions ui_options;
  try {
    if (!args.empty() && args[0] == "--script") {
      if (args.size() != 2) throw quarvex::QuarvexError("usage: quarvex --script FILE");
      script = args[1];
    } else {
      ui_options = quarvex::parse_ui_options(args);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  }
  quarvex::stop_children_on_termination_signals(quarvex::stop_signal());
  int status = 0;
  try {
    std::optional<quarvex::DemoSession> demo;
    std::optional<quarvex::DemoState> demo_state;
    if (!script) {
      if (ui_options.report_address) quarvex::keep_report_descriptor_to_ourselves();
      // Found from where we were started; a demo Quarvex started from the page serves it too.
      ui_options.web_dir = std::filesystem::absolute(quarvex::find_web_dir(ui_options));
      quarvex::set_page_folder(*ui_options.web_dir);
    }
    if (ui_options.demo) {
      demo = enter_demo(ui_options);
      demo_state = quarvex::DemoState{demo->server_url, demo->clones.git.string(), demo->clones.wiki.string()};
    }
    quarvex::start_services(demo_state);
    quarvex::CommandRegistry registry = quarvex::make_command_registry();
    status = script ? run_script_file(registry, *script) : quarvex::run_ui_mode(registry, ui_options);
  } catch (const std::exception& e) {
    std::cerr << "error: start-up failed: " << e.what() << std::endl;
    status = 1;
  }
  // The command a signal stopped has failed by now; the process still ends as the signal says.
  quarvex::end_by_taken_termination_signal();
  return status;
}
