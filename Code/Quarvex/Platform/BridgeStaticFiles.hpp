#pragma once
// The web folder as the bridge serves it: regular files under the folder only, with their types.
#include <httplib.h>

#include <filesystem>
#include <string>

namespace quarvex {

enum class StaticLookup { Found, Outside, Missing };

// Maps a decoded URL path onto a regular file under `root` (canonical); `file` is set when Found.
StaticLookup find_static(const std::filesystem::path& root, const std::string& url_path, std::filesystem::path& file);

// The Content-Type of a file by its extension, in any case; unknown ones are octet streams.
std::string content_type_for(const std::filesystem::path& file);

// Answers a GET of `req.path` from under `root`: the file, or 403 outside the folder, or 404.
void serve_static_file(const std::filesystem::path& root, const httplib::Request& req, httplib::Response& res);

// `text` in lower case, ASCII only: header values and file extensions.
std::string lower_ascii(std::string text);

}  // namespace quarvex
