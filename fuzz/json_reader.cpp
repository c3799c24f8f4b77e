// The fast JSON reader against nlohmann's parser on any text: the same value (kinds included) or
// the same error message; only nesting beyond the reader's bound may differ, as its own error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quarvex/Utils/JsonReader.hpp"

namespace {

std::string kinds_of(const quarvex::Json& value) {
  std::string kinds(1, static_cast<char>('a' + static_cast<int>(value.type())));
  if (value.is_structured()) {
    for (const auto& item : value) kinds += kinds_of(item);
  }
  return kinds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string expected;
  try {
    const auto value = quarvex::Json::parse(text);
    expected = value.dump() + kinds_of(value);
  } catch (const quarvex::Json::exception& e) {
    expected = e.what();
  }
  std::string got;
  try {
    const auto value = quarvex::JsonReader::parse(text);
    got = value.dump() + kinds_of(value);
  } catch (const quarvex::JsonTooDeepError&) {
    return 0;
  } catch (const std::exception& e) {
    got = e.what();
  }
  if (got != expected) __builtin_trap();
  return 0;
}
