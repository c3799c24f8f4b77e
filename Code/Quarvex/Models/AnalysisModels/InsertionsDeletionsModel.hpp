#pragma once
#include <cstdint>
#include <utility>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Inserted and deleted lines and changed files, per commit and per day. Deletions come before
// insertions in the totals; the commit count has no accessor of its own.
class InsertionsDeletionsModel {
 public:
  InsertionsDeletionsModel(std::int64_t total_commits = 0, std::int64_t days_with_commits = 0,
                           std::int64_t total_deletions = 0, std::int64_t total_insertions = 0,
                           Json median_inserts_per_commit = 0, Json mean_insert_per_commit = 0,
                           Json median_deletions_per_commit = 0, Json mean_deletions_per_commit = 0,
                           Json median_changed_files_per_commit = 0, Json mean_changed_files_per_commit = 0,
                           Json median_inserts_per_day = 0, Json mean_insert_per_day = 0,
                           Json median_deletions_per_day = 0, Json mean_deletions_per_day = 0,
                           Json median_changed_files_per_day = 0, Json mean_changed_files_per_day = 0)
      : total_commits_(total_commits),
        days_with_commits_(days_with_commits),
        total_deletions_(total_deletions),
        total_insertions_(total_insertions),
        median_inserts_per_commit_(std::move(median_inserts_per_commit)),
        mean_insert_per_commit_(std::move(mean_insert_per_commit)),
        median_deletions_per_commit_(std::move(median_deletions_per_commit)),
        mean_deletions_per_commit_(std::move(mean_deletions_per_commit)),
        median_changed_files_per_commit_(std::move(median_changed_files_per_commit)),
        mean_changed_files_per_commit_(std::move(mean_changed_files_per_commit)),
        median_inserts_per_day_(std::move(median_inserts_per_day)),
        mean_insert_per_day_(std::move(mean_insert_per_day)),
        median_deletions_per_day_(std::move(median_deletions_per_day)),
        mean_deletions_per_day_(std::move(mean_deletions_per_day)),
        median_changed_files_per_day_(std::move(median_changed_files_per_day)),
        mean_changed_files_per_day_(std::move(mean_changed_files_per_day)) {}

  std::int64_t days_with_commits() const { return days_with_commits_; }
  std::int64_t total_deletions() const { return total_deletions_; }
  std::int64_t total_insertions() const { return total_insertions_; }
  const Json& median_inserts_per_commit() const { return median_inserts_per_commit_; }
  const Json& mean_insert_per_commit() const { return mean_insert_per_commit_; }
  const Json& median_deletions_per_commit() const { return median_deletions_per_commit_; }
  const Json& mean_deletions_per_commit() const { return mean_deletions_per_commit_; }
  const Json& median_changed_files_per_commit() const { return median_changed_files_per_commit_; }
  const Json& mean_changed_files_per_commit() const { return mean_changed_files_per_commit_; }
  const Json& median_inserts_per_day() const { return median_inserts_per_day_; }
  const Json& mean_insert_per_day() const { return mean_insert_per_day_; }
  const Json& median_deletions_per_day() const { return median_deletions_per_day_; }
  const Json& mean_deletions_per_day() const { return mean_deletions_per_day_; }
  const Json& median_changed_files_per_day() const { return median_changed_files_per_day_; }
  const Json& mean_changed_files_per_day() const { return mean_changed_files_per_day_; }

  static constexpr auto fields() {
    return std::tuple{
        field("_total_commits", &InsertionsDeletionsModel::total_commits_),
        field("_days_with_commits", &InsertionsDeletionsModel::days_with_commits_),
        field("_total_deletions", &InsertionsDeletionsModel::total_deletions_),
        field("_total_insertions", &InsertionsDeletionsModel::total_insertions_),
        field("_median_inserts_per_commit", &InsertionsDeletionsModel::median_inserts_per_commit_),
        field("_mean_insert_per_commit", &InsertionsDeletionsModel::mean_insert_per_commit_),
        field("_median_deletions_per_commit", &InsertionsDeletionsModel::median_deletions_per_commit_),
        field("_mean_deletions_per_commit", &InsertionsDeletionsModel::mean_deletions_per_commit_),
        field("_median_changed_files_per_commit", &InsertionsDeletionsModel::median_changed_files_per_commit_),
        field("_mean_changed_files_per_commit", &InsertionsDeletionsModel::mean_changed_files_per_commit_),
        field("_median_inserts_per_day", &InsertionsDeletionsModel::median_inserts_per_day_),
        field("_mean_insert_per_day", &InsertionsDeletionsModel::mean_insert_per_day_),
        field("_median_deletions_per_day", &InsertionsDeletionsModel::median_deletions_per_day_),
        field("_mean_deletions_per_day", &InsertionsDeletionsModel::mean_deletions_per_day_),
        field("_median_changed_files_per_day", &InsertionsDeletionsModel::median_changed_files_per_day_),
        field("_mean_changed_files_per_day", &InsertionsDeletionsModel::mean_changed_files_per_day_)};
  }

 private:
  std::int64_t total_commits_;
  std::int64_t days_with_commits_;
  std::int64_t total_deletions_;
  std::int64_t total_insertions_;
  Json median_inserts_per_commit_;
  Json mean_insert_per_commit_;
  Json median_deletions_per_commit_;
  Json mean_deletions_per_commit_;
  Json median_changed_files_per_commit_;
  Json mean_changed_files_per_commit_;
  Json median_inserts_per_day_;
  Json mean_insert_per_day_;
  Json median_deletions_per_day_;
  Json mean_deletions_per_day_;
  Json median_changed_files_per_day_;
  Json mean_changed_files_per_day_;
};

}  // namespace quarvex
