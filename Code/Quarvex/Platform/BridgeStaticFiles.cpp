#include "Quarvex/Platform/BridgeStaticFiles.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

#include "Quarvex/Platform/SecretKey.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<FileStamp> stamp_of(const fs::path& file) {
  std::error_code error;
  FileStamp stamp{fs::file_size(file, error), {}};
  if (error) return std::nullopt;
  stamp.modified = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  return stamp;
}

std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// An If-None-Match value is `*` or a list of tags; a GET compares weakly: W/"x" names "x".
bool if_none_match_names(const std::string& header, const std::string& tag) {
  std::istringstream items(header);
  for (std::string item; std::getline(items, item, ',');) {
    item = trimmed(item);
    if (item.rfind("W/", 0) == 0) item.erase(0, 2);
    if (item == "*" || item == tag) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> StaticFileTags::known(const fs::path& file, const FileStamp& stamp) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(file);
  if (it == entries_.end() || !(it->second.stamp == stamp)) return std::nullopt;
  return it->second.tag;
}

std::string StaticFileTags::remember(const fs::path& file, const FileStamp& stamp, std::string_view content) {
  std::string tag = '"' + sha256_hex(content).substr(0, 32) + '"';
  std::lock_guard lock(mutex_);
  entries_[file] = Entry{stamp, tag};
  return tag;
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string content_type_for(const fs::path& file) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
  };
  std::string extension = lower_ascii(file.extension().string());
  for (const auto& [ext, type] : types) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

// Dot segments are refused before touching the disk; the canonical form catches symlinks that
// lead out.
StaticLookup find_static(const fs::path& root, const std::string& url_path, fs::path& file) {
  if (url_path.empty() || url_path[0] != '/') return StaticLookup::Outside;
  std::string relative = url_path.substr(1);
  if (relative.empty()) relative = "index.html";
  if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos) {
    return StaticLookup::Outside;
  }
  std::istringstream segments(relative);
  for (std::string segment; std::getline(segments, segment, '/');) {
    if (segment == "." || segment == "..") return StaticLookup::Outside;
  }
  std::error_code error;
  fs::path real = fs::canonical(root / relative, error);
  if (error) return StaticLookup::Missing;
  auto [root_end, ignored] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (root_end != root.end()) return StaticLookup::Outside;
  if (!fs::is_regular_file(real, error)) return StaticLookup::Missing;
  file = real;
  return StaticLookup::Found;
}

void serve_static_file(const fs::path& root, StaticFileTags& tags, const httplib::Request& req,
                       httplib::Response& res) {
  fs::path file;
  switch (find_static(root, req.path, file)) {
    case StaticLookup::Outside:
      res.status = 403;
      res.set_content("forbidden", "text/plain");
      return;
    case StaticLookup::Missing:
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    case StaticLookup::Found:
      break;
  }
  // Taken before the read: a change during it shows as a new stamp next time.
  const std::optional<FileStamp> stamp = stamp_of(file);
  std::optional<std::string> tag = stamp ? tags.known(file, *stamp) : std::nullopt;
  const std::string wanted = req.get_header_value("If-None-Match");
  std::string content;
  if (!tag || !if_none_match_names(wanted, *tag)) {
    content = read_file(file);
    if (!tag && stamp) tag = tags.remember(file, *stamp, content);
  }
  // no-cache: the browser asks again each load, and a 304 answers that without a body.
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Content-Type-Options", "nosniff");
  if (tag) res.set_header("ETag", *tag);
  if (tag && if_none_match_names(wanted, *tag)) {
    res.status = 304;
    return;
  }
  res.set_content(content, content_type_for(file));
}

}  // namespace quarvex
