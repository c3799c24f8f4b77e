#include "Quarvex/Utils/AtomicFile.hpp"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::filesystem::path temp = path;
  std::string name = ".";
  name += path.filename().string();
  name += ".tmp-";
  name += std::to_string(random());
  temp.replace_filename(name);
  return temp;
}

void write_whole(const std::filesystem::path& temp, const std::function<void(std::ostream&)>& write,
                 const std::filesystem::path& target) {
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out) throw QuarvexError("Cannot create file: " + target.string());
  write(out);
  out.close();
  if (!out) throw QuarvexError("Cannot write file: " + target.string());
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  write_file_atomically(path, [content](std::ostream& out) {
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  });
}

void write_file_atomically(const std::filesystem::path& path,
                           const std::function<void(std::ostream&)>& write) {
  const std::filesystem::path temp = temporary_beside(path);
  try {
    write_whole(temp, write, path);
    std::filesystem::rename(temp, path);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace quarvex
