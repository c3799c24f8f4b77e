#include "Quarvex/Utils/TextFile.hpp"

#include <fstream>

namespace quarvex {

std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::size_t spare_capacity) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  if (error || !in) return std::nullopt;
  std::string text;
  text.reserve(size + spare_capacity);
  text.resize(size);
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return text;
}

}  // namespace quarvex
