#pragma once
// The web folder as the bridge serves it: regular files under the folder only, with their types.
#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quarvex {

enum class StaticLookup { Found, Outside, Missing };

// Maps a decoded URL path onto a regular file under `root` (canonical); `file` is set when Found.
StaticLookup find_static(const std::filesystem::path& root, const std::string& url_path, std::filesystem::path& file);

// The Content-Type of a file by its extension, in any case; unknown ones are octet streams.
std::string content_type_for(const std::filesystem::path& file);

// What tells that a file changed without reading it.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified{};
  bool operator==(const FileStamp&) const = default;
};

// The strong ETags of the served files, from their content: a file is hashed again only when its
// stamp changed, so a reload's revalidation reads nothing.
class StaticFileTags {
 public:
  std::optional<std::string> known(const std::filesystem::path& file, const FileStamp& stamp) const;
  std::string remember(const std::filesystem::path& file, const FileStamp& stamp, std::string_view content);

 private:
  struct Entry {
    FileStamp stamp;
    std::string tag;
  };
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;
};

// Answers a GET of `req.path` from under `root`: the file with its ETag (304 without a body when
// If-None-Match names it), or 403 outside the folder, or 404.
void serve_static_file(const std::filesystem::path& root, StaticFileTags& tags, const httplib::Request& req,
                       httplib::Response& res);

// `text` in lower case, ASCII only: header values and file extensions.
std::string lower_ascii(std::string text);

}  // namespace quarvex
