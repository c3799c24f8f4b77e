#pragma once
// Reads large JSON texts (event logs) fast: simdjson parses, and the values are built as
// nlohmann's own parser builds them (member order, the last of a repeated key, unsigned for
// non-negative integers). Escapes are decoded here as nlohmann decodes them (logs that other tools
// write back escape every non-ASCII character). Text simdjson refuses, and a bad escape or a lone
// surrogate, goes to nlohmann's parser, so what is accepted and the message of what is refused
// stay nlohmann's.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonInput.hpp"

namespace quarvex {

// The text is not JSON; the message is nlohmann's.
class JsonSyntaxError : public QuarvexError {
 public:
  using QuarvexError::QuarvexError;
};

// The text nests arrays and objects deeper than the reader goes.
class JsonTooDeepError : public QuarvexError {
 public:
  using QuarvexError::QuarvexError;
};

// The members a reader keeps, level by level: an object's members not named are still read and
// checked, but not kept; an array's elements take the shape of the array. No members: all kept.
struct JsonShape {
  struct Member;
  std::vector<Member> members;
};

struct JsonShape::Member {
  std::string name;
  JsonShape shape;
};

class JsonReader {
 public:
  static constexpr std::size_t kMaxDepth = kMaxJsonDepth;  // the one bound of every JSON input
  // Bytes simdjson may read past the text's end.
  static constexpr std::size_t kPadding = 64;

  // nullopt when the file cannot be read. The text's memory is given back as it is read.
  static std::optional<Json> read_file(const std::filesystem::path& file, const JsonShape& shape = {});
  static Json parse(std::string text, const JsonShape& shape = {});
};

}  // namespace quarvex
