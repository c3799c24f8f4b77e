#pragma once
// The sample project's git clone and its wiki's clone, made from the fixed histories of
// SampleHistory.hpp with `git fast-import`.
#include <filesystem>
#include <string>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/SampleServer/SampleHistory.hpp"

namespace quarvex {

struct SampleClones {
  std::filesystem::path git;   // FOLDER/tidepool
  std::filesystem::path wiki;  // FOLDER/tidepool.wiki
};

// Makes the clones in `folder` unless they are there, then points each one's origin at
// `project_url` (the sample server's port changes from start to start). A clone is made under
// another name and renamed when complete, so a start cut short leaves none half-made.
// Throws QuarvexError naming the git run that failed.
SampleClones prepare_sample_clones(const std::filesystem::path& folder, const std::string& project_url,
                                   ProcessRunner& runner);

// Makes one repository at `target` from `history` (which must not exist yet).
void make_sample_repository(const std::filesystem::path& target, const SampleHistory& history, ProcessRunner& runner);

}  // namespace quarvex
