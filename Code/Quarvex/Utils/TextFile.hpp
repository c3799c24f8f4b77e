#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Quarvex/Platform/MemoryPages.hpp"

namespace quarvex {

// The whole file as bytes, read in one copy (event logs are large); nullopt when it cannot be
// read, so each caller names the file in its own words. `spare_capacity` bytes are reserved past
// the end for readers that look ahead of the text, so it never needs a second copy.
std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::size_t spare_capacity = 0);

// A large file's bytes in pages of their own, `spare_capacity` zero bytes past the end: as
// read_whole_file, without first zeroing a string as large as the file.
struct FileBytes {
  PageBuffer pages;
  std::size_t size;
  std::string_view text() const { return {pages.data(), size}; }
};
std::optional<FileBytes> read_whole_file_to_pages(const std::filesystem::path& file, std::size_t spare_capacity);

}  // namespace quarvex
