#include "Quarvex/SampleServer/DemoMode.hpp"

#include <cstdio>
#include <cstdlib>

#include "Quarvex/Platform/BackgroundProgram.hpp"
#include "Quarvex/SampleServer/SampleDataset.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

// Demos working at once in one folder: the first in it, the others in instance-N below it.
constexpr int kMostDemosAtOnce = 8;

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::filesystem::path instance_folder(const std::filesystem::path& folder, int number) {
  return number == 1 ? folder : folder / ("instance-" + std::to_string(number));
}

// The folder and its lock, or nullopt when every one is taken by a running demo.
std::optional<std::pair<std::filesystem::path, InstanceLock>> claim_instance_folder(
    const std::filesystem::path& folder) {
  for (int number = 1; number <= kMostDemosAtOnce; ++number) {
    const std::filesystem::path candidate = instance_folder(folder, number);
    make_demo_folder(candidate);
    if (auto lock = InstanceLock::try_take(candidate / ".quarvex-demo.lock")) {
      return std::make_pair(candidate, std::move(*lock));
    }
  }
  return std::nullopt;
}

std::string last_line_of(const std::filesystem::path& log) {
  std::string output = read_whole_file(log).value_or("");
  output = output.substr(0, output.find_last_not_of('\n') + 1);
  return output.substr(output.find_last_of('\n') + 1);
}

bool is_lower_hex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::filesystem::path demo_folder_beside(const std::filesystem::path& working_folder) {
  std::filesystem::path folder = std::filesystem::absolute(working_folder).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing '/'
  return folder.parent_path() / "quarvex-demo";
}

std::string demo_folder_problem(const std::filesystem::path& folder, const PathFacts& facts, uid_t user) {
  const std::string name = folder.string();
  const std::string fix =
      " Remove it (rm -r " + name + ") if it is yours to remove, or start Quarvex from a folder of your own.";
  if (facts.is_symlink) return "The demo folder " + name + " is a symbolic link, not a folder of its own." + fix;
  if (!facts.is_directory) return "The demo folder " + name + " is not a folder." + fix;
  if (facts.owner != user) {
    return "The demo folder " + name + " belongs to another user (user id " + std::to_string(facts.owner) + ")." + fix;
  }
  if (facts.group_or_others_may_write()) {
    return "The demo folder " + name + " can be changed by other users (mode " + octal_mode(facts.mode) +
           "). Make it yours alone with: chmod go-w " + name;
  }
  return {};
}

void make_demo_folder(const std::filesystem::path& folder) {
  // Made with nobody else's rights; one already there is checked as found.
  make_private_folder(folder);
  const std::optional<PathFacts> facts = path_facts(folder);
  if (!facts) throw QuarvexError("The demo folder " + folder.string() + " went away as it was made.");
  if (std::string problem = demo_folder_problem(folder, *facts, current_user()); !problem.empty()) {
    throw QuarvexError(problem);
  }
}

DemoSession start_demo(const std::filesystem::path& folder, ProcessRunner& runner) {
  auto claimed = claim_instance_folder(folder);
  if (!claimed) {
    throw QuarvexError(std::to_string(kMostDemosAtOnce) + " demos already work in " + folder.string() +
                       ": end one of them first.");
  }
  DemoSession session{.lock = std::move(claimed->second), .folder = claimed->first};
  session.server = std::make_unique<SampleGitLab>();
  session.server_url = session.server->base_url();
  session.project_url = session.server_url + kSampleProjectPath;
  Json tokens = Json::array({{{"url", session.server_url}, {"token", kSampleToken}}});
  write_file_atomically(session.folder / kTokenFileName, tokens.dump(2) + "\n");
  session.clones = prepare_sample_clones(session.folder, session.project_url, runner);
  return session;
}

std::chrono::milliseconds demo_no_page_limit() {
  const char* text = std::getenv("QUARVEX_DEMO_PAGE_WAIT");
  char* end = nullptr;
  const long seconds = text && *text ? std::strtol(text, &end, 10) : 0;
  if (seconds <= 0 || *end != '\0') return std::chrono::minutes(3);
  return std::chrono::seconds(seconds);
}

bool is_demo_page_address(std::string_view address) {
  static constexpr std::string_view kHost = "http://127.0.0.1:";
  static constexpr std::string_view kPage = "/index.html?ticket=";
  if (!address.starts_with(kHost)) return false;
  address.remove_prefix(kHost.size());
  const std::size_t digits = address.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos || digits > 5 || address[0] == '0') return false;
  if (std::stoul(std::string(address.substr(0, digits))) > 65535) return false;
  address.remove_prefix(digits);
  if (!address.starts_with(kPage)) return false;
  address.remove_prefix(kPage.size());
  return address.size() == 32 && is_lower_hex(address);
}

std::string start_demo_program(const std::filesystem::path& program, const std::filesystem::path& working_folder,
                               const std::optional<std::filesystem::path>& web_dir, std::chrono::milliseconds wait) {
  const std::filesystem::path folder = demo_folder_beside(working_folder);
  make_demo_folder(folder);
  const std::filesystem::path log = folder / "quarvex-demo.log";
  std::filesystem::remove(log);
  std::vector<std::string> argv{program.string(), "--demo", "--no-browser", "--report-address"};
  if (web_dir) argv.insert(argv.end(), {"--web", std::filesystem::absolute(*web_dir).string()});
  ProgramReport report = start_reporting_program(argv, log);
  const std::optional<std::string> address = report.first_line(wait);
  if (address && is_demo_page_address(*address)) return *address;
  const std::string last = last_line_of(log);
  const std::string said = last.empty() ? std::string(".") : ": " + last;
  const std::string see = " (see " + log.string() + ")";
  if (!address) throw QuarvexError("The sample server did not start" + said + see);
  if (address->empty()) throw QuarvexError("The sample server's Quarvex ended before its page was ready" + said + see);
  throw QuarvexError("The sample server's Quarvex gave no page address of this machine" + see);
}

}  // namespace quarvex
