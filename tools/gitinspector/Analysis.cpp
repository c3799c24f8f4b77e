#include "Analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "Quarvex/Utils/CivilCalendar.hpp"
#include "SourceLines.hpp"

namespace gitinspector {
namespace {

constexpr double kDaysPerMonth = 30.4167;
constexpr int kWorkBarWidth = 24;
constexpr std::size_t kMaxResponsibleFiles = 10;

Person person(const History& history, const std::string& name) {
  auto email = history.email_of_name.find(name);
  return {name, email == history.email_of_name.end() ? std::string() : email->second};
}

// Newest first in time; ties keep git's order.
void remember_latest(std::map<std::string, std::pair<std::int64_t, std::string>>& latest, const std::string& key,
                     std::int64_t time, const std::string& value) {
  auto [it, inserted] = latest.try_emplace(key, time, value);
  if (!inserted && time > it->second.first) it->second = {time, value};
}

std::string work_bar(double scale, int insertions, int deletions, int total) {
  int minus = static_cast<int>(std::floor(scale * deletions / total));
  int plus = static_cast<int>(std::floor(scale * insertions / total));
  if (minus + plus == 0) return ".";
  return std::string(static_cast<std::size_t>(minus), '-') + std::string(static_cast<std::size_t>(plus), '+');
}

// Grows the scale until one author's share of the period fills the bar.
double work_scale(const std::vector<int>& changed, int total) {
  if (total <= 0 || *std::max_element(changed.begin(), changed.end()) <= 0) return 0;
  double scale = 0;
  for (std::size_t i = 0;; i = (i + 1) % changed.size()) {
    if (static_cast<double>(changed[i]) / total * scale > kWorkBarWidth) return scale;
    scale += 0.25;
  }
}

}  // namespace

FileTypeFilter::FileTypeFilter(const std::vector<std::string>& types) : types_(types.begin(), types.end()) {
  all_ = types_.count("**") > 0;
}

bool FileTypeFilter::counts(const std::string& extension) const {
  return all_ || types_.count(found_name(extension)) > 0;
}

std::string found_name(const std::string& extension) { return extension.empty() ? "*" : extension; }

History examine_history(const std::vector<Commit>& commits, const FileTypeFilter& filter) {
  History history;
  std::map<std::string, std::pair<std::int64_t, std::string>> name_of_email;
  std::map<std::string, std::pair<std::int64_t, std::string>> email_of_name;
  for (const Commit& commit : commits) {
    remember_latest(name_of_email, commit.author_email, commit.committer_time, commit.author_name);
    remember_latest(email_of_name, commit.author_name, commit.committer_time, commit.author_email);
    SelectedCommit counted{&commit};
    bool selected = false;
    for (const FileChange& file : commit.files) {
      if (file.binary || file.added + file.deleted == 0) continue;
      std::string extension = extension_of(file.path);
      history.found.insert(found_name(extension));
      if (!filter.counts(extension)) continue;
      selected = true;
      counted.insertions += file.added;
      counted.deletions += file.deleted;
    }
    if (!selected) continue;
    history.selected.push_back(counted);
    if (!history.newest_selected || commit.committer_time > history.newest_selected->committer_time)
      history.newest_selected = &commit;
    if (!history.oldest_selected || commit.committer_time <= history.oldest_selected->committer_time)
      history.oldest_selected = &commit;
  }
  for (auto& [email, latest] : name_of_email) history.name_of_email[email] = latest.second;
  for (auto& [name, latest] : email_of_name) history.email_of_name[name] = latest.second;
  return history;
}

std::vector<ChangesRow> compute_changes(const History& history) {
  std::map<std::string, ChangesRow> by_name;
  long long total = 0;
  for (const SelectedCommit& s : history.selected) {
    ChangesRow& row = by_name[s.commit->author_name];
    row.commits += 1;
    row.insertions += s.insertions;
    row.deletions += s.deletions;
    total += s.insertions + s.deletions;
  }
  std::vector<ChangesRow> rows;
  for (auto& [name, row] : by_name) {
    row.who = person(history, name);
    row.percentage = total == 0 ? 0.0 : 100.0 * (row.insertions + row.deletions) / static_cast<double>(total);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> files_to_blame(const std::vector<std::string>& tree_paths, const FileTypeFilter& filter,
                                        const History& history) {
  std::vector<std::string> paths;
  for (const std::string& path : tree_paths) {
    std::string extension = extension_of(path);
    if (!extension.empty() && filter.counts(extension) && history.found.count(extension)) paths.push_back(path);
  }
  return paths;
}

std::int64_t day_number(const std::string& date) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  if (std::sscanf(date.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return 0;
  return quarvex::days_from_civil(y, static_cast<int>(m), static_cast<int>(d));
}

BlameFigures compute_blame(const std::vector<BlamedFile>& files, const History& history,
                           const std::vector<ChangesRow>& changes, bool weeks, const LocalDate& local_date) {
  struct Tally {
    int rows = 0;
    int comments = 0;
    double age_sum = 0;
    std::map<std::string, int> code_rows_by_path;  // rows less comment rows: a line can count twice
  };
  std::map<std::string, Tally> by_name;
  std::unordered_map<std::int64_t, std::int64_t> day_of_time;
  const std::int64_t last_day = history.newest_selected ? day_number(history.newest_selected->committer_date) : 0;
  const std::int64_t first_day = history.oldest_selected ? day_number(history.oldest_selected->committer_date) : 0;
  const double period_days = weeks ? 7.0 : kDaysPerMonth;

  for (const BlamedFile& file : files) {
    std::vector<std::string> texts;
    texts.reserve(file.lines.size());
    for (const BlameLine& line : file.lines) texts.push_back(line.text);
    const std::vector<int> comments = read_comments(extension_of(file.path), texts).counts;
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
      const BlameLine& line = file.lines[i];
      if (line.boundary) continue;
      auto name = history.name_of_email.find(line.author_email);
      if (name == history.name_of_email.end()) continue;
      Tally& tally = by_name[name->second];
      tally.rows += 1;
      tally.comments += comments[i];
      tally.code_rows_by_path[file.path] += 1 - comments[i];
      auto [day, fresh] = day_of_time.try_emplace(line.author_time, 0);
      if (fresh) day->second = day_number(local_date(line.author_time));
      if (day->second > first_day) tally.age_sum += static_cast<double>(last_day - day->second) / period_days;
    }
  }

  std::map<std::string, int> insertions_of;
  for (const ChangesRow& row : changes) insertions_of[row.who.name] = row.insertions;
  BlameFigures figures;
  for (const auto& [name, tally] : by_name) {
    BlameRow row;
    row.who = person(history, name);
    row.rows = tally.rows;
    int insertions = insertions_of.count(name) ? insertions_of[name] : 0;
    row.stability = insertions == 0 ? 100.0 : 100.0 * tally.rows / insertions;
    row.age = tally.age_sum / tally.rows;
    row.percentage_in_comments = 100.0 * tally.comments / tally.rows;
    figures.rows.push_back(row);

    Responsibility responsibility{row.who, {}};
    for (const auto& [path, count] : tally.code_rows_by_path) {
      if (count > 0) responsibility.files.push_back({path, count});
    }
    std::sort(responsibility.files.begin(), responsibility.files.end(),
              [](const auto& a, const auto& b) { return a.rows != b.rows ? a.rows > b.rows : a.path > b.path; });
    if (responsibility.files.size() > kMaxResponsibleFiles) responsibility.files.resize(kMaxResponsibleFiles);
    if (!responsibility.files.empty()) figures.responsibilities.push_back(std::move(responsibility));
  }
  return figures;
}

std::string period_name(const std::string& date, bool weeks) {
  char buffer[48];
  if (!weeks) {
    std::snprintf(buffer, sizeof buffer, "%.7s", date.c_str());
    return buffer;
  }
  // ISO 8601: the week belongs to the year of its Thursday.
  std::int64_t day = day_number(date);
  std::int64_t weekday = ((day % 7) + 7 + 3) % 7;  // Monday = 0; 1970-01-01 was a Thursday
  std::int64_t thursday = day - weekday + 3;
  const int year = quarvex::civil_from_days(thursday).year;
  std::int64_t week = (thursday - quarvex::days_from_civil(year, 1, 1)) / 7 + 1;
  std::snprintf(buffer, sizeof buffer, "%04lldW%02lld", static_cast<long long>(year), static_cast<long long>(week));
  return buffer;
}

std::vector<TimelinePeriod> compute_timeline(const History& history, bool weeks) {
  struct Work {
    int insertions = 0;
    int deletions = 0;
    std::string first_date;  // of the author's earliest commit in the period
  };
  std::map<std::string, std::map<std::string, Work>> periods;
  for (const SelectedCommit& s : history.selected) {
    const std::string& date = s.commit->committer_date;
    Work& work = periods[period_name(date, weeks)][s.commit->author_name];
    work.insertions += s.insertions;
    work.deletions += s.deletions;
    if (work.first_date.empty() || date < work.first_date) work.first_date = date;
  }
  std::vector<TimelinePeriod> timeline;
  for (const auto& [name, authors] : periods) {
    TimelinePeriod period{name, {}, 0};
    // The scale grows over the authors in the order they first worked in the period (then by name).
    std::vector<const Work*> walk;
    for (const auto& [author, work] : authors) {
      walk.push_back(&work);
      period.modified_rows += work.insertions + work.deletions;
    }
    std::stable_sort(walk.begin(), walk.end(),
                     [](const Work* a, const Work* b) { return a->first_date < b->first_date; });
    std::vector<int> changed;
    for (const Work* work : walk) changed.push_back(work->insertions + work->deletions);
    double scale = work_scale(changed, period.modified_rows);
    for (const auto& [author, work] : authors) {
      period.authors.push_back(
          {person(history, author), work_bar(scale, work.insertions, work.deletions, period.modified_rows)});
    }
    timeline.push_back(std::move(period));
  }
  return timeline;
}

std::vector<std::string> files_to_measure(const std::vector<std::string>& tree_paths, const FileTypeFilter& filter) {
  std::vector<std::string> paths;
  for (const std::string& path : tree_paths) {
    std::string extension = extension_of(path);
    if (extension.empty() || !filter.counts(extension)) continue;
    if (eloc_limit(extension) || has_complexity(extension)) paths.push_back(path);
  }
  return paths;
}

std::vector<Violation> compute_metrics(const std::vector<FileText>& files) {
  std::vector<Violation> too_long;
  std::vector<Violation> too_complex;
  std::vector<Violation> too_dense;
  for (const FileText& file : files) {
    std::string extension = extension_of(file.path);
    FileMeasures m = measure_file(extension, file.lines, read_comments(extension, file.lines).skipped);
    if (auto limit = eloc_limit(extension); limit && m.eloc > *limit)
      too_long.push_back({"estimated-lines-of-code", file.path, static_cast<double>(m.eloc), false});
    if (!has_complexity(extension)) continue;
    if (m.complexity > kComplexityLimit)
      too_complex.push_back({"cyclomatic-complexity", file.path, static_cast<double>(m.complexity), false});
    if (m.eloc > 0 && static_cast<double>(m.complexity) / m.eloc > kComplexityDensityLimit)
      too_dense.push_back(
          {"cyclomatic-complexity-density", file.path, static_cast<double>(m.complexity) / m.eloc, true});
  }
  std::vector<Violation> all;
  for (auto* group : {&too_long, &too_complex, &too_dense}) {
    std::sort(group->begin(), group->end(), [](const Violation& a, const Violation& b) {
      return a.value != b.value ? a.value > b.value : a.file_name < b.file_name;
    });
    all.insert(all.end(), group->begin(), group->end());
  }
  return all;
}

Extensions compute_extensions(const History& history, const FileTypeFilter& filter) {
  Extensions extensions;
  for (const std::string& found : history.found) {
    bool used = filter.counts(found == "*" ? std::string() : found);
    (used ? extensions.used : extensions.unused).push_back(found);
  }
  return extensions;
}

}  // namespace gitinspector
