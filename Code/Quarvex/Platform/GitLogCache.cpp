#include "Quarvex/Platform/GitLogCache.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "Quarvex/Platform/SecretKey.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "quarvex-git-log-cache 1";
constexpr std::string_view kEntrySuffix = ".log";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(name) + "=" + value : std::string(name) + " unset";
}

// Missing and unreadable files count alike: git reads neither.
std::string file_digest(const fs::path& file) {
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) return "none";
  return sha256_hex(read_whole_file(file).value_or(""));
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// The value of `name` in `git config -l -z` output (the last one wins, as for git).
std::optional<std::string> config_value(const std::vector<std::string>& entries, std::string_view name) {
  std::optional<std::string> value;
  for (const std::string& entry : entries) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '\n') {
      value = entry.substr(name.size() + 1);
    }
  }
  return value;
}

fs::path user_path(const std::string& value, const fs::path& relative_to) {
  if (value.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    return home ? fs::path(home) / value.substr(2) : fs::path();
  }
  return fs::path(value).is_absolute() ? fs::path(value) : relative_to / value;
}

fs::path default_attributes_file() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "git/attributes";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config/git/attributes";
  return {};
}

// "MAGIC KEY_DIGEST OUTPUT_SIZE OUTPUT_DIGEST\n" then the output.
std::string entry_text(const std::string& key_digest, const std::string& output) {
  return std::string(kMagic) + ' ' + key_digest + ' ' + std::to_string(output.size()) + ' ' + sha256_hex(output) +
         '\n' + output;
}

std::optional<std::string> output_of_entry(std::string text, const std::string& key_digest) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  const auto header = split(std::string_view(text).substr(0, newline), ' ');
  if (header.size() != 5 || header[0] + ' ' + header[1] != kMagic || header[2] != key_digest ||
      header[3] != std::to_string(text.size() - newline - 1)) {
    return std::nullopt;
  }
  text.erase(0, newline + 1);
  if (sha256_hex(text) != header[4]) return std::nullopt;
  return text;
}

}  // namespace

bool dates_are_fixed(const std::vector<std::string>& arguments) {
  auto fixed = [](std::string_view value) {
    auto digits = [&](std::size_t from, std::size_t count) {
      return value.size() >= from + count &&
             value.substr(from, count).find_first_not_of("0123456789") == std::string_view::npos;
    };
    return digits(0, 4) && digits(5, 2) && digits(8, 2) && value[4] == '-' && value[7] == '-' &&
           value.find_first_not_of("0123456789-:.TZ +") == std::string_view::npos;
  };
  for (std::string_view argument : arguments) {
    for (std::string_view option : {"--since=", "--until=", "--after=", "--before="}) {
      if (argument.starts_with(option) && !fixed(argument.substr(option.size()))) return false;
    }
  }
  return true;
}

std::optional<GitLogCache> GitLogCache::for_user(const fs::path& repository) {
  long megabytes = 256;
  if (const char* text = std::getenv("QUARVEX_GIT_LOG_CACHE_MB"); text && *text) megabytes = std::atol(text);
  if (megabytes <= 0) return std::nullopt;
  auto folder = CacheFolder::for_user("git-log", repository);
  if (!folder) return std::nullopt;
  return GitLogCache(std::move(*folder), static_cast<std::uintmax_t>(megabytes) << 20);
}

GitLogCache::GitLogCache(fs::path folder, std::uintmax_t max_bytes)
    : folder_(std::move(folder), max_bytes, std::string(kEntrySuffix)) {}

std::optional<std::string> GitLogCache::key_of(const GitCommand& git, const GitRun& run) {
  auto plain = [&](std::vector<std::string> arguments) { return git.run({.arguments = std::move(arguments)}); };
  // Lines: bare?, the commit, the shallow, grafts and attributes files, then (in a work tree) the
  // way up to its top.
  const ProcessResult where = git.run({.arguments = {"rev-parse", "--is-bare-repository", "HEAD^{commit}", "--git-path",
                                                     "shallow", "--git-path", "info/grafts", "--git-path",
                                                     "info/attributes", "--show-cdup"},
                                       .capture_stderr = true});
  const auto lines = split(where.out, '\n');
  if (where.exit_code != 0 || lines.size() < 5) return std::nullopt;
  const bool bare = lines[0] == "true";
  const ProcessSpec spec = git.spec(run);
  const fs::path folder = spec.cwd;
  const fs::path top = bare ? fs::path() : folder / (lines.size() > 5 ? lines[5] : "");

  std::string key = "commit " + lines[1];
  for (const std::string& argument : spec.argv) key += "\narg " + argument;
  for (const auto& [name, value] : spec.extra_env) key += "\nenv " + name + "=" + value;
  for (const char* name : {"TZ", "GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE", "GIT_GRAFT_FILE", "GIT_SHALLOW_FILE"}) {
    key += "\nour " + environment(name);
  }
  key += "\nversion " + plain({"--version"}).out;
  const ProcessResult config = plain({"config", "-l", "-z"});
  key += "\nconfig " + sha256_hex(config.out);
  for (int i = 2; i <= 4; ++i) key += "\nfile " + file_digest(user_path(lines[i], folder));

  const char* replace_base = std::getenv("GIT_REPLACE_REF_BASE");
  key += "\nreplace " + plain({"for-each-ref", "--format=%(refname) %(objectname)",
                               replace_base && *replace_base ? replace_base : "refs/replace/"})
                            .out;

  const auto entries = split(config.out, '\0');
  if (!bare) key += "\nmailmap " + file_digest(top / ".mailmap");
  if (auto file = config_value(entries, "mailmap.file")) key += "\nmailmap.file " + file_digest(user_path(*file, folder));
  if (auto blob = config_value(entries, "mailmap.blob")) {
    key += "\nmailmap.blob " + plain({"rev-parse", "--verify", "-q", *blob}).out;
  }
  const auto attributes = config_value(entries, "core.attributesfile");
  key += "\nattributes " + file_digest(attributes ? user_path(*attributes, folder) : default_attributes_file());
  if (!bare) {
    // git's diff reads the work tree's attribute files, tracked or not.
    const ProcessResult listed =
        plain({"ls-files", "-z", "-co", "--exclude-standard", "--full-name", "--", ":(top,glob)**/.gitattributes"});
    for (const std::string& path : split(listed.out, '\0')) key += "\n" + path + " " + file_digest(top / path);
  }
  return key;
}

ProcessResult GitLogCache::run(const GitCommand& git, const GitRun& run) const {
  const auto key = key_of(git, run);
  if (key) {
    if (auto output = find(*key)) return {.exit_code = 0, .out = std::move(*output), .err = {}};
  }
  ProcessResult result = git.run(run);
  if (key && result.exit_code == 0) store(*key, result.out);
  return result;
}

std::optional<std::string> GitLogCache::find(const std::string& key) const {
  const std::string name = sha256_hex(key);
  auto text = folder_.read(name);
  return text ? output_of_entry(std::move(*text), name) : std::nullopt;
}

void GitLogCache::store(const std::string& key, const std::string& output) const {
  const std::string name = sha256_hex(key);
  folder_.write(name, entry_text(name, output));
}

}  // namespace quarvex
