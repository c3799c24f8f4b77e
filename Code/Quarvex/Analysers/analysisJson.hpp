#pragma once
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonReader.hpp"
#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"

namespace quarvex {

// A result record's JSON form in the converter's text form, read back at once as plain data (by
// the fast reader, which builds the values nlohmann's parser would).
template <JsonConvertible T>
Json plain_json(const T& record) {
  return JsonReader::parse(NestedObjectJsonConverter::to_json(record));
}

}  // namespace quarvex
