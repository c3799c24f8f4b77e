#pragma once
// What the git and wiki miners share: finding the tool, naming the report, running it.
#include <filesystem>
#include <string>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex::gitinspector_run {

// QUARVEX_GITINSPECTOR when set, else the one installed beside the executable, else PATH.
std::string program();

// The text after the last '/' of the folder path (all of it without '/', empty after a final '/').
std::string report_name(const std::string& repo_path);

// Runs the tool with `arguments` (after its name), its standard output into `report_file`.
void run(const std::string& program, const std::vector<std::string>& arguments,
         const std::filesystem::path& report_file);

std::string read_file(const std::filesystem::path& file);

// Parses report text; a failure names the tool and the report file.
Json parse(const std::string& text, const std::string& program, const std::filesystem::path& report_file);

}  // namespace quarvex::gitinspector_run
