// A wiki report of any bytes: the quote repair keeps the length, reading fails only cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Quarvex/Miners/WikiMiner.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

using quarvex::WikiMiner;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  std::string valid = quarvex::utf8::drop_invalid(raw);
  // Only quotes change: same length, same bytes elsewhere.
  std::string repaired = WikiMiner::repair_quotes(valid);
  if (repaired.size() != valid.size()) __builtin_trap();
  for (std::size_t i = 0; i < valid.size(); ++i) {
    if (repaired[i] != valid[i] && !(valid[i] == '"' && repaired[i] == '\'')) __builtin_trap();
  }
  (void)WikiMiner::escape_control_characters_in_strings(repaired);
  try {
    (void)WikiMiner::read_report(raw, "gitinspector", "fuzzed.json");
  } catch (const quarvex::QuarvexError&) {
  }
  return 0;
}
