#include "BlameCache.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Md5.hpp"
#include "Quarvex/Platform/CacheFolder.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace gitinspector {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "quarvex-blame-cache 2";
constexpr std::string_view kEntrySuffix = ".blame";
constexpr std::string_view kSealKeyName = "seal.key";
constexpr std::size_t kSealKeyBytes = 32;
constexpr auto kPrivateFolder = fs::perms::owner_all;
constexpr auto kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string hmac_sha256_hex(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), digest, &size)) {
    return "";
  }
  return hex(digest, size);
}

// "MAGIC KEY_SIZE OUTPUT_SIZE SEAL\n" then the key and the output.
std::optional<std::string> sealed_part(const std::string& text, const std::string& key, std::string& seal) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::istringstream header(text.substr(0, newline));
  std::string magic, version;
  std::size_t key_size = 0, output_size = 0;
  if (!(header >> magic >> version >> key_size >> output_size >> seal)) return std::nullopt;
  if (magic + ' ' + version != kMagic || text.size() - newline - 1 != key_size + output_size) return std::nullopt;
  if (key_size != key.size() || text.compare(newline + 1, key_size, key) != 0) return std::nullopt;
  return text.substr(newline + 1 + key_size);
}

bool is_private_file_of(const quarvex::FileOwnership& file, unsigned user) {
  return file.kind == quarvex::FileOwnership::Kind::file && file.owner == user && (file.mode & 077) == 0;
}

std::optional<std::string> read_seal_key(const fs::path& file, unsigned user) {
  if (!is_private_file_of(quarvex::file_ownership(file, false), user)) return std::nullopt;
  auto text = quarvex::read_whole_file(file);
  if (!text || text->size() != kSealKeyBytes) return std::nullopt;
  return text;
}

// The folder's key, made when it has none (or one that is not the user's alone).
std::optional<std::string> seal_key_of(const fs::path& folder, unsigned user) {
  const fs::path file = folder / kSealKeyName;
  if (auto key = read_seal_key(file, user)) return key;
  std::string fresh(kSealKeyBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), static_cast<int>(fresh.size())) != 1) {
    return std::nullopt;
  }
  try {
    quarvex::write_file_atomically(file, fresh);
    fs::permissions(file, kPrivateFile);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Another run may have made its key at the same time: the one on disk holds for both.
  return read_seal_key(file, user);
}

// Creates a missing folder (ours: for the user only) and judges it.
std::string prepared_folder_refusal(const fs::path& folder, unsigned user, CacheFolderRole role) {
  const bool follow = role == CacheFolderRole::base;
  quarvex::FileOwnership facts = quarvex::file_ownership(folder, follow);
  if (facts.kind == quarvex::FileOwnership::Kind::missing) {
    std::error_code ec;
    if (role == CacheFolderRole::base) {
      fs::create_directories(folder, ec);
    } else if (fs::create_directory(folder, ec)) {
      fs::permissions(folder, kPrivateFolder, ec);
    }
    if (ec) return "cannot be created (" + ec.message() + ")";
    facts = quarvex::file_ownership(folder, follow);
  }
  std::string refusal = cache_folder_refusal(facts, user, role);
  if (refusal.empty() && role == CacheFolderRole::own && (facts.mode & 077) != 0) {
    std::error_code ec;  // ours: no one else's to read either
    fs::permissions(folder, kPrivateFolder, ec);
    if (ec) return "cannot be made private (" + ec.message() + ")";
  }
  return refusal;
}

bool lies_inside(const fs::path& folder, const fs::path& root) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(folder, ec);
  const fs::path b = fs::weakly_canonical(root, ec);
  if (ec) return true;  // cannot tell: stay out of the way
  auto [end_b, end_a] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end_b == b.end();
}

}  // namespace

std::optional<fs::path> BlameCache::default_folder(const fs::path& repository_root) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    base = fs::path(home) / ".cache";
  } else {
    return std::nullopt;
  }
  fs::path folder = base / "quarvex" / "gitinspector-blame";
  if (lies_inside(folder, repository_root)) return std::nullopt;
  return folder;
}

std::string cache_folder_refusal(const quarvex::FileOwnership& folder, unsigned user, CacheFolderRole role) {
  using Kind = quarvex::FileOwnership::Kind;
  if (folder.kind == Kind::link) return "is a symbolic link";
  if (folder.kind != Kind::folder) return "is not a folder";
  const bool others_write = (folder.mode & 002) != 0;
  const bool group_writes = (folder.mode & 020) != 0;
  const bool sticky = (folder.mode & 01000) != 0;
  if (role == CacheFolderRole::base) {
    if (folder.owner != user && folder.owner != 0) return "belongs to another user";
    if (others_write && !sticky) return "can be written by other users";
    return "";
  }
  if (folder.owner != user) return "belongs to another user";
  if (others_write || group_writes) return "can be written by other users";
  return "";
}

BlameCache::Opened BlameCache::open(const fs::path& folder, std::uintmax_t max_bytes) {
  const unsigned user = quarvex::current_user_id();
  const std::pair<fs::path, CacheFolderRole> chain[] = {{folder.parent_path().parent_path(), CacheFolderRole::base},
                                                        {folder.parent_path(), CacheFolderRole::own},
                                                        {folder, CacheFolderRole::own}};
  for (const auto& [path, role] : chain) {
    if (std::string refusal = prepared_folder_refusal(path, user, role); !refusal.empty()) {
      return {std::nullopt, path.string() + " " + refusal};
    }
  }
  std::optional<std::string> key = seal_key_of(folder, user);
  if (!key) return {std::nullopt, (folder / kSealKeyName).string() + " cannot be kept"};
  return {BlameCache(folder, max_bytes, std::move(*key)), ""};
}

BlameCache::BlameCache(fs::path folder, std::uintmax_t max_bytes, std::string seal_key)
    : folder_(std::move(folder)), max_bytes_(max_bytes), seal_key_(std::move(seal_key)) {}

fs::path BlameCache::entry_path(const std::string& key) const {
  const std::string digest = md5_hex(key);
  return folder_ / digest.substr(0, 2) / (digest + std::string(kEntrySuffix));
}

std::string BlameCache::seal(const std::string& key, const std::string& output) const {
  return hmac_sha256_hex(seal_key_,
                         std::to_string(key.size()) + ' ' + std::to_string(output.size()) + '\n' + key + output);
}

std::optional<std::string> BlameCache::find(const std::string& key) const {
  const fs::path path = entry_path(key);
  auto text = quarvex::read_whole_file(path);
  if (!text) return std::nullopt;
  std::string stored_seal;
  auto output = sealed_part(*text, key, stored_seal);
  if (!output) return std::nullopt;
  const std::string expected = seal(key, *output);
  if (expected.empty() || expected.size() != stored_seal.size() ||
      CRYPTO_memcmp(expected.data(), stored_seal.data(), expected.size()) != 0) {
    return std::nullopt;
  }
  std::error_code ignored;
  fs::last_write_time(path, fs::file_time_type::clock::now(), ignored);  // recently used
  return output;
}

void BlameCache::store(const std::string& key, const std::string& output) const {
  const fs::path path = entry_path(key);
  const std::string sealed = seal(key, output);
  if (sealed.empty()) return;
  try {
    if (fs::create_directory(path.parent_path())) fs::permissions(path.parent_path(), kPrivateFolder);
    std::string text(kMagic);
    text += ' ' + std::to_string(key.size()) + ' ' + std::to_string(output.size()) + ' ' + sealed + '\n';
    quarvex::write_file_atomically(path, text + key + output);
    fs::permissions(path, kPrivateFile);
  } catch (const std::exception&) {
    // A full disk or a read-only cache costs speed only.
  }
}

std::string BlameCache::find_or_run(const std::string& key, const std::function<std::string()>& run) const {
  if (auto output = find(key)) return *output;
  std::string output = run();
  store(key, output);
  return output;
}

void BlameCache::trim() const { quarvex::trim_cache_entries(folder_, kEntrySuffix, max_bytes_); }

}  // namespace gitinspector
