#pragma once
// A secret that only the user can read, kept in a file of its own, the keyed hash made with it,
// and the plain hash of the same kind.
#include <filesystem>
#include <string>
#include <string_view>

namespace quarvex {

// The key in `file`, made on first use: 32 random bytes written as 64 hex digits, the folder
// made 0700 and the file 0600 (created exclusively, so two runs starting at once share one key).
// An existing file keeps its key and is brought back to 0600. Throws QuarvexError naming the file.
std::string read_or_make_secret_key(const std::filesystem::path& file);

// HMAC-SHA256 of `message` under `key`, as 64 lowercase hex digits.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

// SHA-256 of `text`, as 64 lowercase hex digits.
std::string sha256_hex(std::string_view text);

}  // namespace quarvex
