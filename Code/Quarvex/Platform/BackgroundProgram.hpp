#pragma once
// A program that outlives the command starting it: the sample server's own Quarvex, started
// from the page of one without a token file.
#include <filesystem>
#include <string>
#include <vector>

namespace quarvex {

// Starts `argv` (argv[0] a path) in our working directory, in a process group of its own (a
// Ctrl-C meant for us leaves it running), with no input and its output and errors appended to
// `log_file` (created readable by the user alone). A thread of ours reaps it when it ends.
// Throws QuarvexError when it cannot be started.
void start_background_program(const std::vector<std::string>& argv, const std::filesystem::path& log_file);

// The executable now running (/proc/self/exe).
std::filesystem::path running_executable();

}  // namespace quarvex
