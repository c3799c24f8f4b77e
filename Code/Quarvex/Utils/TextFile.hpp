#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quarvex {

// The whole file as bytes, read in one copy (event logs are large); nullopt when it cannot be
// read, so each caller names the file in its own words. `spare_capacity` bytes are reserved past
// the end for readers that look ahead of the text, so it never needs a second copy.
std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::size_t spare_capacity = 0);

}  // namespace quarvex
