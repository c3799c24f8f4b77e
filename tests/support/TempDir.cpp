#include "support/TempDir.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quarvex::test_support {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace quarvex::test_support
