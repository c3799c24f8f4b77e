#pragma once
// Demo mode: the program works in a folder of its own against the sample GitLab, with the
// sample project's clones there; the user's own token file is never read.
#include <chrono>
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
  std::string server_url;   // the sample server, as token_info.json spells it
  std::string project_url;  // the sample project's web address
  SampleClones clones;
  std::unique_ptr<SampleGitLab> server;  // serves while the session lives
};

// Starts the sample server, makes `folder` with its token_info.json (written afresh: the port
// changes) and the sample clones. Throws QuarvexError when one of them cannot be made.
DemoSession start_demo(const std::filesystem::path& folder, ProcessRunner& runner);

// Starts `program --demo --no-browser` from `working_folder` as a program of its own and returns
// the address of its page once it has printed it (its output goes to quarvex-demo.log in the
// demo folder). Throws QuarvexError with the log's last line when no address comes in `wait`.
std::string start_demo_program(const std::filesystem::path& program, const std::filesystem::path& working_folder,
                               std::chrono::milliseconds wait);

// The page address in a start-up output ("Open the page at URL"), or "" when there is none yet.
std::string page_address_in(const std::string& output);

}  // namespace quarvex
