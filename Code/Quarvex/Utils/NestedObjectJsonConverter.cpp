#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"

#include "Quarvex/Utils/AtomicFile.hpp"

namespace quarvex {

std::string NestedObjectJsonConverter::to_json(const Json& value) {
  return value.dump(4, ' ', /*ensure_ascii=*/true);
}

std::filesystem::path NestedObjectJsonConverter::to_file(const Json& value,
                                                         const std::filesystem::path& path) {
  write_file_atomically(path, to_json(value));
  return path;
}

}  // namespace quarvex
