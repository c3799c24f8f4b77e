#include "Quarvex/Utils/Mentions.hpp"

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex {
namespace {

// A byte that is not UTF-8 decodes as negative: never a word character.
bool is_word_character(UChar32 c) { return c >= 0 && utf8::is_word_character(static_cast<char32_t>(c)); }

// End of the mention that starts with the "@" at `at`, or `at` when none starts there.
std::size_t mention_end(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto i = static_cast<std::int32_t>(at + 1);
  std::int32_t end = i;
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (!is_word_character(c)) break;
    end = i;
  }
  return end == static_cast<std::int32_t>(at + 1) ? at : static_cast<std::size_t>(end);
}

// Calls `on_mention(begin, end)` for every mention and `on_text(begin, end)` for the rest.
template <class OnMention, class OnText>
void scan(std::string_view text, OnMention on_mention, OnText on_text) {
  std::size_t done = 0;
  std::size_t at = text.find('@');
  while (at != std::string_view::npos) {
    std::size_t end = mention_end(text, at);
    if (end != at) {
      on_text(done, at);
      on_mention(at, end);
      done = end;
      at = text.find('@', end);
    } else {
      at = text.find('@', at + 1);
    }
  }
  on_text(done, text.size());
}

}  // namespace

std::vector<std::string> find_mentions(std::string_view text) {
  std::vector<std::string> mentions;
  scan(
      text, [&](std::size_t b, std::size_t e) { mentions.emplace_back(text.substr(b, e - b)); },
      [](std::size_t, std::size_t) {});
  return mentions;
}

std::string remove_mentions(std::string_view text) {
  std::string rest;
  scan(
      text, [](std::size_t, std::size_t) {}, [&](std::size_t b, std::size_t e) { rest.append(text.substr(b, e - b)); });
  return rest;
}

}  // namespace quarvex
