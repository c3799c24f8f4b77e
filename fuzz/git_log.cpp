// Whatever git prints: lines decoded to well-formed UTF-8, the parsers' own errors only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Analysers/CommitAnalyser.hpp"
#include "Quarvex/Analysers/GitHistory.hpp"
#include "Quarvex/Analysers/gitLog.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

using namespace quarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view output(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> author;
  for (auto line : git_log::lines(output)) {
    std::string decoded = git_log::decode_line(line);
    if (!utf8::is_valid(decoded)) __builtin_trap();
    (void)git_log::split_at(decoded, ',');
    (void)git_log::author_pattern(decoded);
    if (!author) author = decoded;
  }
  for (const auto& name : {std::optional<std::string>{}, author}) {
    try {
      (void)CommitAnalyser::parse_commit_list(output, name);
    } catch (const QuarvexError&) {
    }
    try {
      (void)ChangeAnalyser::parse_change_list(output, name);
    } catch (const QuarvexError&) {
    }
  }
  (void)CommitAnalyser::parse_authors(output);
  try {
    const GitHistory history = GitHistory::parse(output, size % 2 == 0);
    (void)history.authors();
    (void)history.lists_of(author.value_or(""));
  } catch (const QuarvexError&) {
  }
  return 0;
}
