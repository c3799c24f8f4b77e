#include "Quarvex/SampleServer/DemoMode.hpp"

#include "Quarvex/SampleServer/SampleDataset.hpp"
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
  write_file_atomically(folder / "token_info.json", tokens.dump(2) + "\n");
  session.clones = prepare_sample_clones(folder, session.project_url, runner);
  return session;
}

}  // namespace quarvex
