#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

namespace quarvex {

// Creates or replaces `path` with `content` so that readers see the old file or the whole new one:
// the text goes to a temporary file in the same folder, which is then renamed over the target.
// Throws QuarvexError or std::filesystem::filesystem_error; on failure the old file is untouched
// and the temporary file is gone.
void write_file_atomically(const std::filesystem::path& path, std::string_view content);
// The same, with the content written by `write` into the temporary file's stream.
void write_file_atomically(const std::filesystem::path& path,
                           const std::function<void(std::ostream&)>& write);

}  // namespace quarvex
