#pragma once
// One JSON type for the whole system: member order is kept, integers and floats stay distinct.
#include <nlohmann/json.hpp>

#include <optional>

namespace quarvex {
using Json = nlohmann::ordered_json;
}  // namespace quarvex

namespace nlohmann {
// Absent values are written as null.
template <typename T>
struct adl_serializer<std::optional<T>> {
  template <typename BasicJson>
  static void to_json(BasicJson& j, const std::optional<T>& value) {
    if (value) {
      j = *value;
    } else {
      j = nullptr;
    }
  }
  template <typename BasicJson>
  static void from_json(const BasicJson& j, std::optional<T>& value) {
    if (j.is_null()) {
      value.reset();
    } else {
      value = j.template get<T>();
    }
  }
};
}  // namespace nlohmann
