#pragma once
// Mentions in note bodies: "@" followed by one or more word characters, where word characters are
// letters and digits of any script and the underscore. "@john.doe" is therefore the mention
// "@john"; text that is not valid UTF-8 never counts as a word character.
#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

// The mentions, "@" included, in the order they occur.
std::vector<std::string> find_mentions(std::string_view text);
// `text` with every mention cut out.
std::string remove_mentions(std::string_view text);

}  // namespace quarvex
