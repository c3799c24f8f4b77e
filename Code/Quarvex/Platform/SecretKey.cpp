#include "Quarvex/Platform/SecretKey.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

std::string hex_of(const unsigned char* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

std::string fresh_key_text() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw QuarvexError("cannot draw a random key");
  return hex_of(bytes, sizeof bytes);
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw QuarvexError("Cannot " + what + " " + path.string() + ": " + std::strerror(errno));
}

void make_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("create folder", folder);
  if (::chmod(folder.c_str(), 0700) != 0) fail("restrict folder", folder);
}

// False when another run made the file first.
bool write_new_key_file(const std::filesystem::path& file, const std::string& key) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    fail("create key file", file);
  }
  const std::string line = key + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) fail("write key file", file);
  return true;
}

std::string key_in_file(const std::filesystem::path& file) {
  if (::chmod(file.c_str(), 0600) != 0) fail("restrict key file", file);
  const std::optional<std::string> text = read_whole_file(file);
  if (!text) fail("read key file", file);
  std::string key = text->substr(0, text->find_first_of("\r\n"));
  if (key.size() < 32) throw QuarvexError("The key file " + file.string() + " holds no key: delete it to make one");
  return key;
}

}  // namespace

std::string read_or_make_secret_key(const std::filesystem::path& file) {
  // Never the working folder itself: only a folder of the key's own is made private.
  if (file.parent_path().empty()) throw QuarvexError("The key file " + file.string() + " needs a folder of its own");
  make_private_folder(file.parent_path());
  const std::string key = fresh_key_text();
  if (write_new_key_file(file, key)) return key;
  return key_in_file(file);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length) == nullptr) {
    throw QuarvexError("cannot compute a keyed hash");
  }
  return hex_of(digest, length);
}

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw QuarvexError("cannot compute a hash");
  }
  return hex_of(digest, length);
}

}  // namespace quarvex
