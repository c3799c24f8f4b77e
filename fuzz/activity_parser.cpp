// A note's activity from any body text: only the parser's own errors may escape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Quarvex/Miners/GitLabCollectors/IssueNotesCollector.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Bodies arrive through the JSON parser, which only lets well-formed UTF-8 through.
  std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!quarvex::utf8::is_valid(body)) return 0;
  static const std::vector<quarvex::GlLabelModel> labels = {
      {12, "Urgent"}, {15, "Doing"}, {9223372036854775807LL, "Huge"}, {0, ""}};
  quarvex::Json note = {{"system", (data[0] & 1) != 0}, {"body", body}};
  try {
    auto parsed = quarvex::parse_activity(note, labels, "the fuzzed note");
    if (auto* text = std::get_if<std::string>(&parsed); text && !quarvex::utf8::is_valid(*text)) {
      __builtin_trap();
    }
  } catch (const quarvex::QuarvexError&) {
  }
  return 0;
}
