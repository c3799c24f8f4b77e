#pragma once
// Counts and statistics over the commit and change lists of a clone, and the report's file types
// as display text. Nothing here changes its arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "Quarvex/Models/AnalysisModels/ChangeRecord.hpp"
#include "Quarvex/Models/AnalysisModels/CommitRecord.hpp"
#include "Quarvex/Models/AnalysisModels/CommitStatModel.hpp"
#include "Quarvex/Models/AnalysisModels/InsertionsDeletionsModel.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::repoCounters {

// Change records without an inserted or deleted line: the binary-file commits.
std::int64_t get_only_file_commits(const std::vector<ChangeRecord>& data);

// Commits per UTC date; the records must still carry git's full commit time.
CommitStatModel get_commits_stat(const std::vector<CommitRecord>& data);

// Per-day sums go by runs of consecutive equal dates, so a date that comes back gets a second sum.
InsertionsDeletionsModel get_inserts_and_deletion(const std::vector<ChangeRecord>& data);

// " md, txt, py": every name with a blank before it, "*" left out of `unused`.
std::string get_all_file_types(const Json& used, const Json& unused);
std::string get_used_file_types(const Json& used);

// The number rules: a mean rounded to two decimals and whole when exact; a median of an even
// count always fractional.
Json mean_of(const std::vector<std::int64_t>& values);
Json median_of(std::vector<std::int64_t> values);

}  // namespace quarvex::repoCounters
