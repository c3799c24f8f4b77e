#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

// Creates or replaces `path` with `content` so that readers see the old file or the whole new one:
// the text is written beside the target without a name, synced, then renamed over it (and the
// rename synced). Throws QuarvexError naming the path and the system's reason; on failure the old
// file is untouched and nothing is left beside it, even after a crash.
void write_file_atomically(const std::filesystem::path& path, std::string_view content);
// The same, with the content written by `write` into the new file's stream.
void write_file_atomically(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);

// The same for a file only its user may read (0600), such as the user's decisions about people.
void write_private_file_atomically(const std::filesystem::path& path, std::string_view content);

struct FileToWrite {
  std::filesystem::path path;
  std::function<void(std::ostream&)> write;
};

// Replaces several files as one: every new content is written and synced first (a failure there
// leaves all old files), then `journal` names the new contents and the renames follow. A failure
// between two renames is an error saying so, and the journal stays for the next call or
// finish_interrupted_replacements to complete the set.
// A journal names its files relative to its own folder: each a plain file name there or in one of
// `subfolders`, so that a journal someone else wrote can move nothing outside that folder.
void replace_files_together(const std::vector<FileToWrite>& files, const std::filesystem::path& journal,
                            const std::vector<std::string>& subfolders = {});

// Completes the replacement a journal describes, if one was cut short, and removes the journal.
// A journal naming anything but such files is refused whole (QuarvexError) and left as it is.
void finish_interrupted_replacement(const std::filesystem::path& journal,
                                    const std::vector<std::string>& subfolders = {});

// Why `entry` may not stand in a journal ("" when it may): a plain file name, or
// "SUBFOLDER/NAME" with SUBFOLDER one of `subfolders`; never absolute, "." or "..", nor with
// control characters.
std::string journal_entry_problem(std::string_view entry, const std::vector<std::string>& subfolders);

// At start-up, in `folder` and its subfolders one level down: completes the replacements of the
// journals (files ending in `journal_suffix`) and removes temporaries whose writer has ended.
// Returns what could not be repaired (then the temporaries stay too).
std::vector<std::string> repair_after_crash(const std::filesystem::path& folder, std::string_view journal_suffix,
                                            const std::vector<std::string>& subfolders = {});

}  // namespace quarvex
