#include "Quarvex/Platform/GitCommand.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

// Command-line configuration outranks every file of the repository.
const std::vector<GitSetting>& neutral_settings() {
  static const std::vector<GitSetting> settings{
      {"core.hooksPath", "/dev/null"}, {"core.fsmonitor", "false"},
      {"core.pager", "cat"},           {"core.editor", ":"},
      {"sequence.editor", ":"},        {"core.askPass", ""},
      {"credential.helper", ""},       {"log.showSignature", "false"},
      {"submodule.recurse", "false"},  {"gc.auto", "0"},
      {"maintenance.auto", "false"},   {"protocol.allow", "never"},
  };
  return settings;
}

// The environment outranks the configuration for these; GIT_ALLOW_PROTOCOL empty allows no
// transport at all (a partial clone would otherwise fetch through the repository's remote).
const std::vector<std::pair<std::string, std::string>>& neutral_environment() {
  static const std::vector<std::pair<std::string, std::string>> env{{"LC_ALL", "C"},
                                                                    {"GIT_PAGER", "cat"},
                                                                    {"GIT_EDITOR", ":"},
                                                                    {"GIT_SEQUENCE_EDITOR", ":"},
                                                                    {"GIT_ALLOW_PROTOCOL", ""},
                                                                    {"GIT_NO_LAZY_FETCH", "1"},
                                                                    {"GIT_TERMINAL_PROMPT", "0"}};
  return env;
}

// Subcommands that compare or show content: the diff drivers of the attributes stay unused.
std::vector<std::string> subcommand_options(std::string_view subcommand) {
  if (subcommand == "log" || subcommand == "show" || subcommand == "diff" || subcommand == "whatchanged") {
    return {"--no-ext-diff", "--no-textconv", "--no-show-signature"};
  }
  if (subcommand == "blame" || subcommand == "annotate") return {"--no-textconv"};
  return {};
}

// These read objects and refs only, never a file of the work tree, so no filter can apply.
bool never_touches_work_tree(std::string_view subcommand) {
  static constexpr std::array<std::string_view, 6> kReadOnly{"log",       "ls-tree", "cat-file",
                                                             "rev-parse", "config",  "rev-list"};
  return std::find(kReadOnly.begin(), kReadOnly.end(), subcommand) != kReadOnly.end();
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string_view next_field(std::string_view& fields) {
  const std::size_t end = fields.find('\0');
  const std::string_view field = fields.substr(0, end);
  fields.remove_prefix(end == std::string_view::npos ? fields.size() : end + 1);
  return field;
}

// From `git config -z --show-scope --name-only`: "SCOPE\0filter.NAME.smudge\0" and so on. The
// repository's own drivers (its config and what that includes) are switched off; the user's and
// the system's (Git LFS, say) stay. An empty command is no filter at all, and a driver marked
// required must not fail the run for being off.
std::vector<GitSetting> repository_filters_switched_off(std::string_view listing) {
  std::vector<GitSetting> settings;
  while (!listing.empty()) {
    const std::string_view scope = next_field(listing);
    const std::string_view name = next_field(listing);
    if (scope == "system" || scope == "global" || scope == "command") continue;
    if (ends_with(name, ".smudge") || ends_with(name, ".clean") || ends_with(name, ".process")) {
      settings.emplace_back(std::string(name), "");
    } else if (ends_with(name, ".required")) {
      settings.emplace_back(std::string(name), "false");
    }
  }
  return settings;
}

void add_settings(std::vector<std::pair<std::string, std::string>>& env, const std::vector<GitSetting>& settings) {
  std::size_t index = 0;
  for (const auto& [key, value] : settings) {
    env.emplace_back("GIT_CONFIG_KEY_" + std::to_string(index), key);
    env.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(index), value);
    ++index;
  }
  env.emplace_back("GIT_CONFIG_COUNT", std::to_string(index));
}

}  // namespace

GitCommand::GitCommand(ProcessRunner& runner, std::filesystem::path repository)
    : runner_(runner), repository_(std::move(repository)) {}

const std::vector<GitSetting>& GitCommand::disabled_filters() const {
  std::call_once(filters_read_, [this] {
    auto listing =
        runner_.run(spec({.arguments = {"config", "-z", "--show-scope", "--name-only", "--get-regexp", "^filter\\."},
                          .capture_stderr = true}));
    // 1: no such key. Anything else leaves us not knowing the drivers: refuse the run.
    if (listing.exit_code != 0 && listing.exit_code != 1) {
      throw QuarvexError("Cannot read the git configuration of " + repository_.string() + ": " +
                         listing.err.substr(0, listing.err.find('\n')));
    }
    disabled_filters_ = repository_filters_switched_off(listing.out);
  });
  return disabled_filters_;
}

ProcessSpec GitCommand::spec(GitRun run) const {
  std::vector<std::string> argv{"git"};
  if (!run.arguments.empty()) {
    argv.push_back(run.arguments.front());
    auto options = subcommand_options(run.arguments.front());
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), run.arguments.begin() + 1, run.arguments.end());
  }
  std::vector<GitSetting> settings = neutral_settings();
  if (!run.arguments.empty() && !never_touches_work_tree(run.arguments.front())) {
    const auto& filters = disabled_filters();
    settings.insert(settings.end(), filters.begin(), filters.end());
  }
  settings.insert(settings.end(), run.settings.begin(), run.settings.end());
  std::vector<std::pair<std::string, std::string>> env = neutral_environment();
  add_settings(env, settings);
  env.insert(env.end(), run.extra_env.begin(), run.extra_env.end());
  return {.argv = std::move(argv),
          .cwd = repository_,
          .stdout_file = std::move(run.stdout_file),
          .stdin_file = std::move(run.stdin_file),
          .extra_env = std::move(env),
          .capture_stderr = run.capture_stderr,
          .ends_on_stop = run.ends_on_stop};
}

ProcessResult GitCommand::run(GitRun run) const { return runner_.run(spec(std::move(run))); }

}  // namespace quarvex
