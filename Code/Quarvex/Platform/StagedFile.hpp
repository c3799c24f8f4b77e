#pragma once
// A file's new content, written in the folder of its target and visible under no name while it is
// written (Linux O_TMPFILE; where the file system lacks it, a temporary name from the start), so
// a crash while writing leaves nothing behind. Error messages carry the system's reason.
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

namespace quarvex {

class StagedFile {
 public:
  // Throws QuarvexError "Cannot create file TARGET: REASON". `owner_only`: readable by the user alone
  // (0600) from the start, so the content is never visible to others, not even for a moment.
  explicit StagedFile(std::filesystem::path target, bool owner_only = false);
  ~StagedFile();  // a temporary that never replaced its target is removed, unless kept
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  std::ostream& stream();
  // The open file, for a writer other than stream() (a child's standard output).
  int descriptor() const;
  // The whole content on the disk, under a temporary name beside the target (returned).
  // Throws QuarvexError "Cannot write file TARGET: REASON" ("No space left on device").
  const std::filesystem::path& finish();
  // Renames the temporary over the target and makes the rename durable.
  void replace_target();
  // The temporary outlives this object (a journal names it).
  void keep_temporary() { keep_ = true; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool keep_ = false;
};

// rename(2) of `from` over `to`, then fsync of the folder. Throws "Cannot replace file TO: REASON".
void rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Temporaries of StagedFile (and of the writer before it) in `folder` whose process has ended.
std::vector<std::filesystem::path> abandoned_temporaries(const std::filesystem::path& folder);

}  // namespace quarvex
