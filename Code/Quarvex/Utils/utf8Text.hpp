#pragma once
// UTF-8 at the edges where outside programs hand us bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvex::utf8 {

// A letter or digit of any script, or the underscore: what a mention or a quoted wiki word is made of.
bool is_word_character(char32_t code_point);

// Appends the UTF-8 form of a code point (no checks: callers pass values up to U+10FFFF).
void append(std::string& out, char32_t code_point);

// Length of the well-formed sequence starting at `pos`, or 0 when it is not one.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos);

// Decodes the well-formed sequence of `length` bytes at `pos`.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t length);

bool is_valid(std::string_view text);

// Every byte that does not belong to a well-formed sequence is left out.
std::string drop_invalid(std::string_view text);

// Every maximal ill-formed subpart becomes U+FFFD (the usual "replace" rule).
std::string replace_invalid(std::string_view text);

// At most `max_bytes` of `text`, never splitting a character, and "…" after it when it was cut:
// how outside text is quoted in a message.
std::string cut(std::string_view text, std::size_t max_bytes = 200);

// CR LF and lone CR become LF.
std::string normalize_line_ends(std::string_view text);

}  // namespace quarvex::utf8
