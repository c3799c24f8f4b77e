#include "Quarvex/Platform/CacheFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

bool lies_inside(const fs::path& folder, const fs::path& root) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(folder, ec);
  const fs::path b = fs::weakly_canonical(root, ec);
  if (ec) return true;  // cannot tell: stay out of the way
  auto [end_b, end_a] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end_b == b.end();
}

// Written beside the entry with mode 0600, then renamed over it: readers see the old entry or the
// whole new one.
void write_entry(const fs::path& path, std::string_view text) {
  std::string temporary = path.string() + ".tmp-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool complete = ::close(fd) == 0 && written == text.size();
  std::error_code ec;
  if (complete) fs::rename(temporary, path, ec);
  if (!complete || ec) fs::remove(temporary, ec);
}

}  // namespace

std::optional<fs::path> CacheFolder::for_user(std::string_view name, const fs::path& repository) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    base = fs::path(home) / ".cache";
  } else {
    return std::nullopt;
  }
  fs::path folder = base / "quarvex" / name;
  if (lies_inside(folder, repository)) return std::nullopt;
  return folder;
}

CacheFolder::CacheFolder(fs::path folder, std::uintmax_t max_bytes, std::string entry_suffix)
    : folder_(std::move(folder)), max_bytes_(max_bytes), entry_suffix_(std::move(entry_suffix)) {}

bool CacheFolder::usable() const {
  std::error_code ec;
  fs::create_directories(folder_.parent_path(), ec);
  if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  if (::lstat(folder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
  return (status.st_mode & 077) == 0 || ::chmod(folder_.c_str(), 0700) == 0;
}

std::optional<std::string> CacheFolder::read(const std::string& entry_name) const {
  if (!usable()) return std::nullopt;
  const fs::path path = folder_ / (entry_name + entry_suffix_);
  auto text = read_whole_file(path);
  std::error_code ignored;
  if (text) fs::last_write_time(path, fs::file_time_type::clock::now(), ignored);
  return text;
}

void CacheFolder::write(const std::string& entry_name, std::string_view text) const {
  if (!usable()) return;
  write_entry(folder_ / (entry_name + entry_suffix_), text);
  trim_cache_entries(folder_, entry_suffix_, max_bytes_);
}

void trim_cache_entries(const fs::path& folder, std::string_view entry_suffix, std::uintmax_t max_bytes) {
  struct Entry {
    fs::path path;
    fs::file_time_type used;
    std::uintmax_t size;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (it->path().extension() != entry_suffix) {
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
  if (total <= max_bytes) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const Entry& entry : entries) {
    if (total <= max_bytes) break;
    if (fs::remove(entry.path, ec)) total -= entry.size;
  }
}

}  // namespace quarvex
