#include "Quarvex/Utils/utf8Text.hpp"

#include <unicode/uchar.h>

namespace quarvex::utf8 {
namespace {

unsigned char byte_at(std::string_view text, std::size_t pos) { return static_cast<unsigned char>(text[pos]); }

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Expected length for a lead byte and the allowed range of the byte after it; 0 for no lead byte.
std::size_t lead_length(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
    return 3;
  }
  if (lead < 0xF5) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    return 4;
  }
  return 0;
}

// Bytes of the longest prefix of a sequence at `pos` that could still become well-formed
// (at least 1), and whether it is complete.
std::size_t scan(std::string_view text, std::size_t pos, bool& complete) {
  unsigned char low = 0;
  unsigned char high = 0;
  std::size_t expected = lead_length(byte_at(text, pos), low, high);
  complete = expected == 1;
  if (expected <= 1) return 1;
  std::size_t taken = 1;
  while (taken < expected && pos + taken < text.size()) {
    unsigned char b = byte_at(text, pos + taken);
    bool ok = taken == 1 ? (b >= low && b <= high) : is_continuation(b);
    if (!ok) break;
    ++taken;
  }
  complete = taken == expected;
  return taken;
}

}  // namespace

bool is_word_character(char32_t code_point) {
  return code_point == U'_' || (U_GET_GC_MASK(static_cast<UChar32>(code_point)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
  bool complete = false;
  std::size_t n = scan(text, pos, complete);
  return complete ? n : 0;
}

char32_t decode_at(std::string_view text, std::size_t pos, std::size_t length) {
  unsigned char lead = byte_at(text, pos);
  if (length == 1) return lead;
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte_at(text, pos + i) & 0x3F);
  return cp;
}

bool is_valid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t n = valid_sequence_length(text, pos);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

std::string drop_invalid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    bool complete = false;
    std::size_t n = scan(text, pos, complete);
    if (complete) out.append(text.substr(pos, n));
    pos += n;
  }
  return out;
}

std::string replace_invalid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    bool complete = false;
    std::size_t n = scan(text, pos, complete);
    if (complete) {
      out.append(text.substr(pos, n));
    } else {
      out += "\xEF\xBF\xBD";
    }
    pos += n;
  }
  return out;
}

std::string cut(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t end = max_bytes;
  // Step back over continuation bytes so a character is either whole or gone.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

std::string normalize_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace quarvex::utf8
