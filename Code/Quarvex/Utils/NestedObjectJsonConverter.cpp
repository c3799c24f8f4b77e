#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"

#include "Quarvex/Utils/AtomicFile.hpp"

namespace quarvex {

std::string NestedObjectJsonConverter::to_json(const Json& value) { return value.dump(4, ' ', /*ensure_ascii=*/true); }

namespace {
constexpr unsigned kIndent = 4;
}

void NestedObjectJsonConverter::write_value(std::ostream& out, const Json& value, unsigned depth) {
  // The serializer behind dump(), on a stream: the same bytes without the whole text in memory.
  nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                nlohmann::detail::error_handler_t::strict);
  serializer.dump(value, /*pretty_print=*/true, /*ensure_ascii=*/true, kIndent, depth * kIndent);
}

void NestedObjectJsonConverter::write_indent(std::ostream& out, unsigned depth) {
  for (unsigned i = 0; i < depth * kIndent; ++i) out << ' ';
}

void NestedObjectJsonConverter::write_key(std::ostream& out, std::string_view key, unsigned depth) {
  write_indent(out, depth);
  write_value(out, Json(std::string(key)), depth);
  out << ": ";
}

void NestedObjectJsonConverter::write_to(const std::filesystem::path& path,
                                         const std::function<void(std::ostream&)>& write) {
  write_file_atomically(path, write);
}

std::filesystem::path NestedObjectJsonConverter::to_file(const Json& value, const std::filesystem::path& path) {
  write_file_atomically(path, to_json(value));
  return path;
}

}  // namespace quarvex
