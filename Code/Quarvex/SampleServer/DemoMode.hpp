#pragma once
// Demo mode: the program works in a folder of its own against the sample GitLab, with the
// sample project's clones there; the user's own token file is never read.
#include <filesystem>
#include <memory>
#include <string>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/SampleServer/SampleGitLab.hpp"
#include "Quarvex/SampleServer/SampleRepository.hpp"

namespace quarvex {

// "quarvex-demo" beside the working folder: /home/u/quarvex -> /home/u/quarvex-demo.
std::filesystem::path demo_folder_beside(const std::filesystem::path& working_folder);

struct DemoSession {
  std::filesystem::path folder;
  std::string server_url;      // the sample server, as token_info.json spells it
  std::string project_url;     // the sample project's web address
  SampleClones clones;
  std::unique_ptr<SampleGitLab> server;  // serves while the session lives
};

// Starts the sample server, makes `folder` with its token_info.json (written afresh: the port
// changes) and the sample clones. Throws QuarvexError when one of them cannot be made.
DemoSession start_demo(const std::filesystem::path& folder, ProcessRunner& runner);

}  // namespace quarvex
