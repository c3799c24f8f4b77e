#include "BlameCache.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <vector>

#include "Md5.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace gitinspector {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "quarvex-blame-cache 1";
constexpr std::string_view kEntrySuffix = ".blame";

// "MAGIC KEY_SIZE OUTPUT_SIZE MD5\n" then the key and the output; the digest covers both.
std::string entry_text(const std::string& key, const std::string& output) {
  std::string text(kMagic);
  text += ' ' + std::to_string(key.size()) + ' ' + std::to_string(output.size()) + ' ' + md5_hex(key + output) + '\n';
  return text + key + output;
}

std::optional<std::string> output_of_entry(const std::string& text, const std::string& key) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::istringstream header(text.substr(0, newline));
  std::string magic, version, digest;
  std::size_t key_size = 0, output_size = 0;
  if (!(header >> magic >> version >> key_size >> output_size >> digest)) return std::nullopt;
  if (magic + ' ' + version != kMagic || text.size() - newline - 1 != key_size + output_size) return std::nullopt;
  std::string stored = text.substr(newline + 1);
  if (stored.compare(0, key_size, key) != 0 || key_size != key.size() || md5_hex(stored) != digest) return std::nullopt;
  return stored.substr(key_size);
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

BlameCache::BlameCache(fs::path folder, std::uintmax_t max_bytes) : folder_(std::move(folder)), max_bytes_(max_bytes) {}

fs::path BlameCache::entry_path(const std::string& key) const {
  const std::string digest = md5_hex(key);
  return folder_ / digest.substr(0, 2) / (digest + std::string(kEntrySuffix));
}

std::optional<std::string> BlameCache::find(const std::string& key) const {
  const fs::path path = entry_path(key);
  auto text = quarvex::read_whole_file(path);
  if (!text) return std::nullopt;
  auto output = output_of_entry(*text, key);
  std::error_code ignored;
  if (output) fs::last_write_time(path, fs::file_time_type::clock::now(), ignored);  // recently used
  return output;
}

void BlameCache::store(const std::string& key, const std::string& output) const {
  const fs::path path = entry_path(key);
  try {
    // Blame output holds the repository's text: for the user's eyes only.
    if (fs::create_directories(folder_)) fs::permissions(folder_, fs::perms::owner_all);
    fs::create_directories(path.parent_path());
    quarvex::write_file_atomically(path, entry_text(key, output));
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

void BlameCache::trim() const {
  struct Entry {
    fs::path path;
    fs::file_time_type used;
    std::uintmax_t size;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (it->path().extension() != kEntrySuffix) {
      // What a run stopped half-way through writing left behind.
      if (it->path().filename().string().find(".tmp-") != std::string::npos &&
          it->last_write_time(ec) < fs::file_time_type::clock::now() - std::chrono::hours(1)) {
        fs::remove(it->path(), ec);
      }
      continue;
    }
    Entry entry{it->path(), it->last_write_time(ec), it->file_size(ec)};
    if (ec) continue;
    total += entry.size;
    entries.push_back(std::move(entry));
  }
  if (total <= max_bytes_) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const Entry& entry : entries) {
    if (total <= max_bytes_) break;
    if (fs::remove(entry.path, ec)) total -= entry.size;
  }
}

}  // namespace gitinspector
