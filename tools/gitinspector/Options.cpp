#include "Options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace gitinspector {
namespace {

enum class Takes { Nothing, Value, OptionalBool };

struct LongOption {
  std::string_view name;
  Takes takes;
};

constexpr std::array kLongOptions{
    LongOption{"exclude", Takes::Value},
    LongOption{"file-types", Takes::Value},
    LongOption{"format", Takes::Value},
    LongOption{"grading", Takes::OptionalBool},
    LongOption{"hard", Takes::OptionalBool},
    LongOption{"help", Takes::Nothing},
    LongOption{"list-file-types", Takes::OptionalBool},
    LongOption{"localize-output", Takes::OptionalBool},
    LongOption{"metrics", Takes::OptionalBool},
    LongOption{"responsibilities", Takes::OptionalBool},
    LongOption{"since", Takes::Value},
    LongOption{"timeline", Takes::OptionalBool},
    LongOption{"until", Takes::Value},
    LongOption{"version", Takes::Nothing},
    LongOption{"weeks", Takes::OptionalBool},
};

constexpr std::array<std::string_view, 5> kKnownFormats{"html", "htmlembedded", "json", "text", "xml"};

std::optional<bool> parse_bool(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  if (text == "true" || text == "t" || text == "1") return true;
  if (text == "false" || text == "f" || text == "0") return false;
  return std::nullopt;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  ParsedArguments run() {
    bool options_ended = false;
    for (index_ = 0; index_ < args_.size() && result_.error.empty(); ++index_) {
      const std::string& arg = args_[index_];
      if (options_ended || arg == "-" || arg.size() < 2 || arg[0] != '-') {
        add_folder(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg.starts_with("--")) {
        long_option(arg.substr(2));
      } else {
        short_options(arg.substr(1));
      }
    }
    if (result_.error.empty() && format_ != "json") fail_format();
    return std::move(result_);
  }

 private:
  void fail(std::string message) {
    if (result_.error.empty()) result_.error = std::move(message);
  }

  void fail_format() {
    bool known = std::find(kKnownFormats.begin(), kKnownFormats.end(), format_) != kKnownFormats.end();
    fail(known ? "output format \"" + format_ + "\" is not supported by this build; use --format=json"
               : std::string("specified output format not supported."));
  }

  void add_folder(const std::string& folder) {
    auto& folders = result_.options.folders;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }

  // The value of an option that needs one: attached, or the next argument.
  std::optional<std::string> value(const std::optional<std::string>& attached, std::string_view name) {
    if (attached) return attached;
    if (index_ + 1 < args_.size()) return args_[++index_];
    fail("option " + std::string(name) + " requires an argument");
    return std::nullopt;
  }

  void long_option(const std::string& body) {
    std::size_t eq = body.find('=');
    std::string name = body.substr(0, eq);
    std::optional<std::string> attached;
    if (eq != std::string::npos) attached = body.substr(eq + 1);

    const LongOption* match = nullptr;
    int matches = 0;
    for (const auto& option : kLongOptions) {
      if (option.name == name) {
        match = &option;
        matches = 1;
        break;
      }
      if (option.name.starts_with(name)) {
        match = &option;
        ++matches;
      }
    }
    if (matches == 0) return fail("unrecognized option '--" + name + "'");
    if (matches > 1) return fail("option '--" + name + "' is ambiguous");

    std::string full = "--" + std::string(match->name);
    if (match->takes == Takes::Nothing && attached) return fail("option '" + full + "' doesn't allow an argument");
    bool on = true;
    if (match->takes == Takes::OptionalBool && attached) {
      auto parsed = parse_bool(*attached);
      if (!parsed) return fail("option '" + full + "' needs true or false, not \"" + *attached + "\"");
      on = *parsed;
    }
    std::optional<std::string> text;
    if (match->takes == Takes::Value && !(text = value(attached, full))) return;
    apply(match->name, on, text.value_or(""));
  }

  void short_options(const std::string& flags) {
    for (std::size_t i = 0; i < flags.size(); ++i) {
      char flag = flags[i];
      std::string_view name;
      switch (flag) {
        case 'f':
          name = "file-types";
          break;
        case 'F':
          name = "format";
          break;
        case 'x':
          name = "exclude";
          break;
        case 'h':
          name = "help";
          break;
        case 'H':
          name = "hard";
          break;
        case 'l':
          name = "list-file-types";
          break;
        case 'L':
          name = "localize-output";
          break;
        case 'm':
          name = "metrics";
          break;
        case 'r':
          name = "responsibilities";
          break;
        case 'T':
          name = "timeline";
          break;
        case 'w':
          name = "weeks";
          break;
        default:
          return fail(std::string("invalid option -- '") + flag + "'");
      }
      if (flag == 'f' || flag == 'F' || flag == 'x') {
        std::optional<std::string> attached;
        if (i + 1 < flags.size()) attached = flags.substr(i + 1);
        if (auto text = value(attached, std::string("-") + flag)) apply(name, true, *text);
        return;
      }
      apply(name, true, "");
    }
  }

  void apply(std::string_view name, bool on, const std::string& text) {
    Options& o = result_.options;
    if (name == "file-types") {
      o.file_types.clear();
      std::size_t start = 0;
      while (start <= text.size()) {
        std::size_t comma = std::min(text.find(',', start), text.size());
        o.file_types.push_back(text.substr(start, comma - start));
        start = comma + 1;
      }
    } else if (name == "format") {
      format_ = text;
    } else if (name == "since") {
      o.since = text;
    } else if (name == "until") {
      o.until = text;
    } else if (name == "metrics") {
      o.metrics = on;
    } else if (name == "responsibilities") {
      o.responsibilities = on;
    } else if (name == "list-file-types") {
      o.list_file_types = on;
    } else if (name == "timeline") {
      o.timeline = on;
    } else if (name == "weeks") {
      o.weeks = on;
    } else if (name == "help") {
      o.help = true;
    } else if (name == "version") {
      o.version = true;
    } else if (on) {
      // -x, -H, -L and --grading change the report in ways this build does not implement.
      fail("option '--" + std::string(name) + "' is not supported by this build");
    }
  }

  const std::vector<std::string>& args_;
  std::size_t index_ = 0;
  std::string format_ = "text";
  ParsedArguments result_;
};

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string>& args) {
  ParsedArguments parsed = Parser(args).run();
  if (parsed.error.empty() && parsed.options.folders.size() > 1) {
    parsed.error = "only one repository folder is supported by this build";
  }
  return parsed;
}

std::string usage_text() {
  return "Usage: gitinspector --format=json [OPTION]... [REPOSITORY]\n"
         "Writes statistics about a local git repository as a JSON report on standard output.\n"
         "\n"
         "  -f, --file-types=LIST   file types to analyse, comma-separated (default\n"
         "                          java,c,cc,cpp,h,hh,hpp,py,glsl,rb,js,sql); * = no extension,\n"
         "                          ** = all files\n"
         "  -F, --format=json       the report format (only json)\n"
         "  -l, --list-file-types   add the file types found in the history\n"
         "  -m, --metrics           add metrics violations\n"
         "  -r, --responsibilities  add the files each author is responsible for\n"
         "  -T, --timeline          add the timeline of changes\n"
         "  -w, --weeks             periods and ages in weeks instead of months\n"
         "      --since=DATE        only commits after DATE\n"
         "      --until=DATE        only commits before DATE\n"
         "  -h, --help              this text\n"
         "      --version           the version\n";
}

}  // namespace gitinspector
