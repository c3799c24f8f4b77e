#include "Quarvex/SampleServer/DemoMode.hpp"

#include <thread>

#include "Quarvex/Platform/BackgroundProgram.hpp"
#include "Quarvex/SampleServer/SampleDataset.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"
#include "Quarvex/Utils/TextFile.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

std::filesystem::path demo_folder_beside(const std::filesystem::path& working_folder) {
  std::filesystem::path folder = std::filesystem::absolute(working_folder).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing '/'
  return folder.parent_path() / "quarvex-demo";
}

DemoSession start_demo(const std::filesystem::path& folder, ProcessRunner& runner) {
  DemoSession session;
  session.folder = folder;
  session.server = std::make_unique<SampleGitLab>();
  session.server_url = session.server->base_url();
  session.project_url = session.server_url + kSampleProjectPath;
  std::filesystem::create_directories(folder);
  Json tokens = Json::array({{{"url", session.server_url}, {"token", kSampleToken}}});
  write_file_atomically(folder / kTokenFileName, tokens.dump(2) + "\n");
  session.clones = prepare_sample_clones(folder, session.project_url, runner);
  return session;
}

std::string page_address_in(const std::string& output) {
  static const std::string kLead = "Open the page at ";
  std::size_t at = output.rfind(kLead);
  if (at == std::string::npos) return {};
  std::size_t end = output.find('\n', at);
  if (end == std::string::npos) return {};  // not yet whole
  return output.substr(at + kLead.size(), end - at - kLead.size());
}

std::string start_demo_program(const std::filesystem::path& program, const std::filesystem::path& working_folder,
                               std::chrono::milliseconds wait) {
  const std::filesystem::path folder = demo_folder_beside(working_folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path log = folder / "quarvex-demo.log";
  std::filesystem::remove(log);
  start_background_program({program.string(), "--demo", "--no-browser"}, log);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::string output;
  while (std::chrono::steady_clock::now() < deadline) {
    output = read_whole_file(log).value_or("");
    if (std::string address = page_address_in(output); !address.empty()) return address;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string last = output.substr(0, output.find_last_not_of('\n') + 1);
  last = last.substr(last.find_last_of('\n') + 1);
  throw QuarvexError("The sample server did not start" + (last.empty() ? std::string(".") : ": " + last) + " (see " +
                     log.string() + ")");
}

}  // namespace quarvex
