#pragma once
// Records declare their fields once, in JSON key order:
//
//   static constexpr auto fields() {
//     return std::tuple{field("_name", &BranchModel::name_), field("_commits", &BranchModel::commits_)};
//   }
//
// and get their JSON form from that one table. Members are declared in the same order so that
// -Wreorder catches a constructor that drifts from it.
#include "Quarvex/Utils/Json.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace quarvex {

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  bool added_later = false;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return {key, member};
}

// A key added to a record after event logs held it: stored records from before end without it
// (and without any later key after it) and still match, so re-mining can reuse them as they are.
template <class T, class M>
constexpr Field<T, M> later_field(std::string_view key, M T::*member) {
  return {key, member, true};
}

template <class T>
concept Record = requires {
  T::fields();
};

// Whether `key` is one of T's fields.
template <Record T>
constexpr bool has_field(std::string_view key) {
  return std::apply([&](const auto&... f) { return ((f.key == key) || ...); }, T::fields());
}

// The place of `key` in T's field table; the table's size for a key that is none of T's.
template <Record T>
constexpr std::size_t field_index(std::string_view key) {
  std::size_t index = 0;
  bool found = false;
  std::apply([&](const auto&... f) { ((found = found || f.key == key, index += found ? 0 : 1), ...); }, T::fields());
  return index;
}

// A key a reader reads of a stored T. Checked when compiled: a key that is none of T's fields is
// an error there, not a missing value in the user's log.
template <Record T>
consteval std::string_view record_key(std::string_view key) {
  if (!has_field<T>(key)) throw "the key is none of the record's fields";
  return key;
}

// A record whose JSON text is known already (read back from an event log) carries it instead of
// its fields: `json_text()` returns it, nullptr otherwise.
template <class T>
concept MaybeRendered = requires(const T& record) {
  { record.json_text() } -> std::same_as<const std::string*>;
};

// Found by nlohmann through ADL, so lists, optionals and nested records convert on their own.
template <Record T>
void to_json(Json& j, const T& record) {
  if constexpr (MaybeRendered<T>) {
    if (const std::string* text = record.json_text()) {
      j = Json::parse(*text);
      return;
    }
  }
  j = Json::object();
  std::apply([&](const auto&... f) { ((j[std::string(f.key)] = record.*(f.member)), ...); }, T::fields());
}

// Whether `j` has the JSON form of a T: for records exactly their keys in field order (trailing
// later fields may be missing), each value of its member's form; lists and optionals element by
// element; raw Json anything.
template <class T>
bool matches_fields(const Json& j);

namespace record_detail {
template <class T>
struct is_optional : std::false_type {};
template <class U>
struct is_optional<std::optional<U>> : std::true_type {};
template <class T>
struct is_list : std::false_type {};
template <class E, class A>
struct is_list<std::vector<E, A>> : std::true_type {};
}  // namespace record_detail

template <class T>
bool matches_fields(const Json& j) {
  if constexpr (Record<T>) {
    if (!j.is_object()) return false;
    auto it = j.begin();
    return std::apply(
        [&](const auto&... f) {
          auto matches = [&](const auto& field) {
            if (it == j.end()) return field.added_later;
            using Member = std::remove_cvref_t<decltype(std::declval<const T&>().*(field.member))>;
            bool ok = it.key() == field.key && matches_fields<Member>(it.value());
            ++it;
            return ok;
          };
          return (matches(f) && ...) && it == j.end();
        },
        T::fields());
  } else if constexpr (record_detail::is_optional<T>::value) {
    return j.is_null() || matches_fields<typename T::value_type>(j);
  } else if constexpr (record_detail::is_list<T>::value) {
    if (!j.is_array()) return false;
    for (const Json& element : j) {
      if (!matches_fields<typename T::value_type>(element)) return false;
    }
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    return j.is_boolean();
  } else if constexpr (std::is_integral_v<T>) {
    return j.is_number_integer();
  } else if constexpr (std::is_floating_point_v<T>) {
    return j.is_number();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return j.is_string();
  } else {
    return true;  // raw Json, kept as sent
  }
}

}  // namespace quarvex
