#include "Quarvex/ConnectionServices/UiMode.hpp"

#include <iostream>
#include <mutex>

#include "Quarvex/Platform/BackgroundProgram.hpp"
#include "Quarvex/Platform/BrowserLauncher.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Platform/WebBridge.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Progress.hpp"

namespace quarvex {
namespace {

const char* const kUsage = "usage: quarvex [--port N] [--no-browser] [--web DIR]";

[[noreturn]] void bad_option(const std::string& message) { throw QuarvexError(message + "\n" + kUsage); }

int port_value(const std::string& text) {
  bool digits = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
  int port = digits ? std::stoi(text) : 0;
  if (port < 1 || port > 65535) bad_option("--port needs a number from 1 to 65535, got \"" + text + "\"");
  return port;
}

// Lines still reach the console; the page gets lines and the finer details.
class PageProgress : public ProgressSink {
 public:
  explicit PageProgress(WebBridge& bridge) : bridge_(bridge) {}
  void line(const std::string& text) override {
    {
      std::lock_guard lock(mutex_);
      std::cout << text << std::endl;
    }
    bridge_.send_progress("line", text);
  }
  void detail(const std::string& text) override { bridge_.send_progress("detail", text); }

 private:
  WebBridge& bridge_;
  std::mutex mutex_;
};

// The sink must be gone only after the worker that uses it has stopped.
struct Session {
  WebBridge bridge;
  PageProgress progress{bridge};
  Session(const CommandRegistry& registry, WebBridgeOptions options) : bridge(registry, std::move(options)) {}
  ~Session() {
    bridge.stop();
    set_progress_sink(nullptr);
  }
};

}  // namespace

UiOptions parse_ui_options(const std::vector<std::string>& args) {
  UiOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const std::string& flag) -> std::string {
      if (arg.size() > flag.size() && arg.compare(0, flag.size() + 1, flag + "=") == 0) {
        return arg.substr(flag.size() + 1);
      }
      if (i + 1 >= args.size()) bad_option(flag + " needs a value");
      return args[++i];
    };
    if (arg == "--no-browser") {
      options.open_browser = false;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--report-address") {
      options.report_address = true;
    } else if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
      options.port = port_value(value("--port"));
    } else if (arg == "--web" || arg.rfind("--web=", 0) == 0) {
      std::string dir = value("--web");
      if (dir.empty()) bad_option("--web needs a folder");
      options.web_dir = dir;
    } else {
      bad_option("unknown option \"" + arg + "\"");
    }
  }
  return options;
}

std::filesystem::path find_web_dir(const UiOptions& options) {
  namespace fs = std::filesystem;
  if (options.web_dir) {
    if (!fs::is_directory(*options.web_dir)) {
      throw QuarvexError("the web folder " + options.web_dir->string() + " does not exist");
    }
    return *options.web_dir;
  }
  fs::path here = fs::current_path() / "web";
  if (fs::is_directory(here)) return here;
  fs::path beside = executable_dir() / "web";
  if (fs::is_directory(beside)) return beside;
  throw QuarvexError("no web folder found in " + here.string() + " or " + beside.string());
}

int run_ui_mode(const CommandRegistry& registry, const UiOptions& options) {
  try {
    Session session(registry, {.web_dir = find_web_dir(options),
                               .port = options.port,
                               .close_grace = options.close_grace,
                               .no_page_limit = options.no_page_limit,
                               .page_store = std::filesystem::current_path() / ".quarvex-page"});
    session.bridge.start();
    set_progress_sink(&session.progress);
    std::string url = session.bridge.page_url();
    if (options.report_address) report_to_starter(url);
    if (!options.open_browser) {
      std::cout << "Open the page at " << url << std::endl;
    } else {
      try {
        open_browser(url);
      } catch (const QuarvexError& e) {
        std::cerr << "error: " << e.what() << "\nOpen the page at " << url << std::endl;
      }
    }
    if (session.bridge.run_until_closed()) {
      std::cout << "The page was closed" << std::endl;
    } else {
      std::cout << "No page came to " << url.substr(0, url.find('?')) << " in time: ending" << std::endl;
    }
    return 0;
  } catch (const QuarvexError& e) {
    std::cerr << "error: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace quarvex
