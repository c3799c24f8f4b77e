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

#include <string_view>
#include <tuple>

namespace quarvex {

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return {key, member};
}

template <class T>
concept Record = requires { T::fields(); };

// Found by nlohmann through ADL, so lists, optionals and nested records convert on their own.
template <Record T>
void to_json(Json& j, const T& record) {
  j = Json::object();
  std::apply([&](const auto&... f) { ((j[std::string(f.key)] = record.*(f.member)), ...); },
             T::fields());
}

}  // namespace quarvex
