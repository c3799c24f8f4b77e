#include "Quarvex/Utils/TextFile.hpp"

#include <fstream>

namespace quarvex {
namespace {

// The file's bytes read into the storage `make(size)` gives, which `bytes_of` points into;
// nullopt when the file cannot be read.
template <class Storage, class Make, class BytesOf>
std::optional<Storage> read_into(const std::filesystem::path& file, Make make, BytesOf bytes_of) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  if (error || !in) return std::nullopt;
  Storage storage = make(static_cast<std::size_t>(size));
  if (!in.read(bytes_of(storage), static_cast<std::streamsize>(size))) return std::nullopt;
  return storage;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::size_t spare_capacity) {
  return read_into<std::string>(
      file,
      [&](std::size_t size) {
        std::string text;
        text.reserve(size + spare_capacity);
        text.resize(size);
        return text;
      },
      [](std::string& text) { return text.data(); });
}

std::optional<FileBytes> read_whole_file_to_pages(const std::filesystem::path& file, std::size_t spare_capacity) {
  return read_into<FileBytes>(
      file,
      [&](std::size_t size) {
        return FileBytes{PageBuffer(size + spare_capacity), size};
      },
      [](FileBytes& bytes) { return bytes.pages.data(); });
}

}  // namespace quarvex
