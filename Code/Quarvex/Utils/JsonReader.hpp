#pragma once
// Reads large JSON texts (event logs) fast: simdjson parses, and its document is copied into a
// Json value exactly as nlohmann's own parser would build it (member order, the last of a repeated
// key, unsigned for non-negative integers). Text simdjson refuses goes to nlohmann's parser, so
// what it accepts and the message of what it refuses stay nlohmann's.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/Json.hpp"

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

class JsonReader {
 public:
  static constexpr std::size_t kMaxDepth = 256;
  // Bytes simdjson may read past the text's end.
  static constexpr std::size_t kPadding = 64;

  // nullopt when the file cannot be read.
  static std::optional<Json> read_file(const std::filesystem::path& file);
  // `text` needs kPadding bytes of spare capacity for the fast path; it is released as soon as
  // the parse no longer needs it, before the Json value is built.
  static Json parse(std::string text);
};

}  // namespace quarvex
