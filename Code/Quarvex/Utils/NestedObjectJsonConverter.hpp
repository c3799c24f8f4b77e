#pragma once
#include <concepts>
#include <filesystem>
#include <string>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Anything with a JSON form: records (through their field table), lists and optionals of them,
// and plain Json. A value without one does not compile, so no runtime "not JSON serializable"
// check is needed.
template <class T>
concept JsonConvertible = requires(const T& value) { Json(value); };

// Turns a record graph into the event-log text form: 4-space indentation, ASCII only with
// lowercase \u escapes (surrogate pairs beyond U+FFFF), members in field order, no final newline.
class NestedObjectJsonConverter {
 public:
  static std::string to_json(const Json& value);
  template <JsonConvertible T>
    requires(!std::same_as<T, Json>)
  static std::string to_json(const T& obj) {
    return to_json(Json(obj));
  }

  // Creates or replaces the file at `path` with the text of `value`; returns `path`.
  static std::filesystem::path to_file(const Json& value, const std::filesystem::path& path);
  template <JsonConvertible T>
    requires(!std::same_as<T, Json>)
  static std::filesystem::path to_file(const T& obj, const std::filesystem::path& path) {
    return to_file(Json(obj), path);
  }
};

}  // namespace quarvex
