#pragma once
// Reading a member of a stored object that may be missing or of another type: absent then, never
// an exception, for readers that take what a log holds and leave out what it does not.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

inline const Json* json_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

inline std::optional<std::string> text_member(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

inline std::optional<std::int64_t> integer_member(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

}  // namespace quarvex
