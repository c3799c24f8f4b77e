#pragma once
// Demo mode: the program works in a folder of its own against the sample GitLab, with the
// sample project's clones there; the user's own token file is never read.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Quarvex/Platform/InstanceLock.hpp"
#include "Quarvex/Platform/PathFacts.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/SampleServer/SampleGitLab.hpp"
#include "Quarvex/SampleServer/SampleRepository.hpp"

namespace quarvex {

// "quarvex-demo" beside the working folder: /home/u/quarvex -> /home/u/quarvex-demo.
std::filesystem::path demo_folder_beside(const std::filesystem::path& working_folder);

// Why `folder`, with `facts` as lstat(2) tells them, cannot be the demo folder of `user`, saying
// how to put it right; "" when it can. Beside a shared folder such as /tmp another user could
// have made it, and the program would then take that user's files for its own.
std::string demo_folder_problem(const std::filesystem::path& folder, const PathFacts& facts, uid_t user);

// Makes `folder` (for the user alone) unless it is there, then checks it as above. Throws
// QuarvexError with the problem.
void make_demo_folder(const std::filesystem::path& folder);

struct DemoSession {
  InstanceLock lock;  // the folder is this program's while it runs; first, so it goes last
  std::filesystem::path folder;
  std::string server_url;   // the sample server, as token_info.json spells it
  std::string project_url;  // the sample project's web address
  SampleClones clones;
  std::unique_ptr<SampleGitLab> server;  // serves while the session lives
};

// Starts the sample server and works in `folder`, or, while another demo works there, in the
// first of `folder`/instance-2 ... that none does: makes it with its token_info.json (written
// afresh: the port changes) and the sample clones. Throws QuarvexError when one of them cannot
// be made, or when the folder is not the user's alone.
DemoSession start_demo(const std::filesystem::path& folder, ProcessRunner& runner);

// Starts `program --demo --no-browser [--web WEB_DIR]` from `working_folder` as a program of
// its own, which tells its page address back over a pipe, and returns that address. Its output
// goes to quarvex-demo.log in the demo folder. Throws QuarvexError with the log's last line as
// soon as the program has ended without an address, or when none comes in `wait`, and when the
// address is not a page of this machine's.
std::string start_demo_program(const std::filesystem::path& program, const std::filesystem::path& working_folder,
                               const std::optional<std::filesystem::path>& web_dir, std::chrono::milliseconds wait);

// How long a demo Quarvex waits for its page before it ends: 3 minutes, or the seconds in
// QUARVEX_DEMO_PAGE_WAIT.
std::chrono::milliseconds demo_no_page_limit();

// Whether `address` has the one form a demo program's page address has:
// "http://127.0.0.1:PORT/index.html?ticket=" and 32 lowercase hex digits.
bool is_demo_page_address(std::string_view address);

}  // namespace quarvex
