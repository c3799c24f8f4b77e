#include "Quarvex/EventLog/EventLogName.hpp"

#include <cstdio>

namespace quarvex {
namespace {

// C0, DEL and C1 (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F" in UTF-8).
bool is_control_at(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20 || byte == 0x7F) return true;
  return byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80;
}

std::string file_safe(std::string_view project_name) {
  std::string name;
  name.reserve(project_name.size());
  for (std::size_t i = 0; i < project_name.size(); ++i) {
    if (is_control_at(project_name, i)) {
      if (project_name[i] == '\xC2') ++i;
      continue;
    }
    const char c = project_name[i];
    name += c == '/' || c == '\\' ? '_' : c;
  }
  return name;
}

// FNV-1a, 32 bits: stable across builds and machines, which a file name must be.
std::string short_hash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return hex;
}

// The first `bytes` bytes or fewer, never ending inside a UTF-8 sequence.
std::string_view cut_at_character(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string event_log_base_name(std::string_view project_name, std::string_view project_id) {
  const std::string name = file_safe(project_name);
  const std::string ending = "_" + std::string(project_id);
  std::string base = std::string(kEventLogPrefix) + name + ending;
  if (base.size() <= kMaxEventLogBaseBytes) return base;
  const std::string hash = "~" + short_hash(name);
  const std::size_t fixed = kEventLogPrefix.size() + hash.size() + ending.size();
  const std::size_t room = kMaxEventLogBaseBytes > fixed ? kMaxEventLogBaseBytes - fixed : 0;
  return std::string(kEventLogPrefix) + std::string(cut_at_character(name, room)) + hash + ending;
}

std::string event_log_base_name(std::string_view project_name, std::int64_t project_id) {
  return event_log_base_name(project_name, std::to_string(project_id));
}

}  // namespace quarvex
