#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace quarvex {

// The whole file as bytes, read in one copy (event logs are large); nullopt when it cannot be
// read, so each caller names the file in its own words.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace quarvex
