// Any bytes as an outside JSON text: refused with a JsonInputError, or read into a value no deeper
// than the bound that can be copied, written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Quarvex/Utils/JsonInput.hpp"

using namespace quarvex;

namespace {

// Without recursion, so a fault in the bound cannot hide behind a crash of its own.
std::size_t depth_of(const Json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&root, 0}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *value) pending.push_back({&child, depth + 1});
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Json value;
  try {
    value = parse_json_input(text, "the input");
  } catch (const JsonInputError&) {
    return 0;
  }
  if (depth_of(value) > kMaxJsonDepth) std::abort();
  const Json copy = value;
  const std::string written = copy.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (value.dump(-1, ' ', false, Json::error_handler_t::replace) != written) std::abort();
  try {
    Json again = parse_json_input(written, "the written value");
    // Floats may come back in a shorter form; what was written must read back to the same text.
    if (again.dump(-1, ' ', false, Json::error_handler_t::replace) != written) std::abort();
  } catch (const JsonInputError&) {
    std::abort();
  }
  return 0;
}
