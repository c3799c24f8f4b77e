#pragma once
// The histories of the sample git and wiki repositories, planned in memory and written as a
// `git fast-import` stream. Everything is fixed (authors, committer, dates, contents), so the
// repositories come out identical, commit hashes included, wherever they are made.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarvex {

struct SampleCommit {
  int author = 0;  // index into sample_people(); also the committer
  std::int64_t time = 0;
  std::string message;
  std::string branch;
  std::map<std::string, std::string> files;  // path -> whole new content
  std::optional<std::size_t> parent;         // index of the first parent
  std::optional<std::size_t> merged;         // index of the merged branch's tip
};

struct SampleHistory {
  std::vector<SampleCommit> commits;        // parents before children
  std::map<std::string, std::size_t> tips;  // branch -> index of its newest commit
  std::string default_branch = "main";
};

// A year of a small Python project: about three hundred commits by twelve people, a merged
// feature branch, an open fix branch, a release branch, and a binary file.
SampleHistory sample_project_history();
// The project's wiki pages in Markdown.
SampleHistory sample_wiki_history();

std::string fast_import_stream(const SampleHistory& history);

// The branches each commit is on (reachable from their tips), by commit index.
std::vector<std::vector<std::string>> branches_of_commits(const SampleHistory& history);

}  // namespace quarvex
