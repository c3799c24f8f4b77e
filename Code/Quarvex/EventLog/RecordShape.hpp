#pragma once
// What a reader keeps of a stored record, derived from the keys it declares it reads, so that a
// reader cannot read a member its shape drops.
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Quarvex/Utils/JsonReader.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// One key a reader reads, with what it keeps of that member's value (nothing named: all of it).
struct ShapedKey {
  std::string_view key;
  JsonShape shape = {};
};

// Both shapes' members; a member kept whole by either is kept whole.
JsonShape merged_shapes(const JsonShape& first, const JsonShape& second);

// The shape of a T whose readers read `keys`: its members in T's field order, a key named more
// than once kept once with its shapes merged. A key that is none of T's is a programming error.
template <Record T>
JsonShape record_shape(const std::vector<ShapedKey>& keys) {
  JsonShape shape;
  std::apply(
      [&](const auto&... f) {
        auto keep = [&](std::string_view key) {
          std::optional<JsonShape> kept;
          for (const ShapedKey& read : keys) {
            if (read.key == key) kept = kept ? merged_shapes(*kept, read.shape) : read.shape;
          }
          if (kept) shape.members.push_back({std::string(key), std::move(*kept)});
        };
        (keep(f.key), ...);
      },
      T::fields());
  for (const ShapedKey& read : keys) {
    if (!has_field<T>(read.key)) throw std::logic_error("\"" + std::string(read.key) + "\" is no key of the record");
  }
  return shape;
}

// The keys of a T that a reader reads, as a shape.
template <Record T, std::size_t N>
JsonShape record_shape(const std::array<std::string_view, N>& keys) {
  std::vector<ShapedKey> read;
  for (std::string_view key : keys) read.push_back({key});
  return record_shape<T>(read);
}

// `key` when the reader's declared `keys` hold it: a key read but not declared does not compile.
template <std::size_t N>
consteval std::string_view declared_key(const std::array<std::string_view, N>& keys, std::string_view key) {
  for (std::string_view declared : keys) {
    if (declared == key) return key;
  }
  throw "the reader reads a key it does not declare";
}

}  // namespace quarvex
