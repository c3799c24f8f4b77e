#include "Quarvex/Platform/BridgeStaticFiles.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

namespace quarvex {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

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

void serve_static_file(const fs::path& root, const httplib::Request& req, httplib::Response& res) {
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
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(read_file(file), content_type_for(file));
}

}  // namespace quarvex
