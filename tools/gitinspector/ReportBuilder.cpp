#include "ReportBuilder.hpp"

#include <map>

namespace gitinspector {
namespace {

// File texts for the metrics: from the blame output where there is one, else read from git.
std::vector<FileText> texts_to_measure(GitReader& git, const std::string& revision,
                                       const std::vector<std::string>& paths, const std::vector<BlamedFile>& blamed) {
  std::map<std::string, const BlamedFile*> by_path;
  for (const BlamedFile& file : blamed) by_path[file.path] = &file;
  std::vector<std::string> missing;
  for (const std::string& path : paths) {
    if (!by_path.count(path)) missing.push_back(path);
  }
  std::vector<FileText> read = git.read_files(revision, missing);
  std::map<std::string, std::vector<std::string>> read_by_path;
  for (FileText& file : read) read_by_path[file.path] = std::move(file.lines);

  std::vector<FileText> texts;
  for (const std::string& path : paths) {
    FileText text{path, {}};
    if (auto it = by_path.find(path); it != by_path.end()) {
      for (const BlameLine& line : it->second->lines) text.lines.push_back(line.text);
    } else {
      text.lines = std::move(read_by_path[path]);
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace

Report build_report(GitReader& git, const Repository& repository, const Options& options, const quarvex::Clock& clock) {
  Report report;
  report.repository = repository.name;
  report.report_date = clock.format_local(clock.now(), "%Y/%m/%d");

  const FileTypeFilter filter(options.file_types);
  const std::vector<Commit> commits = git.log(options.since, options.until);
  const History history = examine_history(commits, filter);
  if (history.selected.empty()) {
    report.exception = true;
    return report;
  }
  report.changes = compute_changes(history);

  // A time box is blamed at its newest commit that changed a listed type.
  const bool boxed = options.since || options.until;
  const std::string revision = boxed ? history.newest_selected->hash : "HEAD";
  const std::vector<std::string> tree = git.tree(revision);
  const std::vector<BlamedFile> blamed = git.blame(revision, files_to_blame(tree, filter, history), options.since);
  LocalDate local_date = [&clock](std::int64_t time) {
    return clock.format_local(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(time)), "%Y-%m-%d");
  };
  BlameFigures figures = compute_blame(blamed, history, report.changes, options.weeks, local_date);
  report.blame = std::move(figures.rows);

  if (options.timeline) {
    report.timeline_in_weeks = options.weeks;
    report.timeline = compute_timeline(history, options.weeks);
  }
  if (options.metrics) {
    report.metrics = compute_metrics(texts_to_measure(git, revision, files_to_measure(tree, filter), blamed));
  }
  if (options.responsibilities) report.responsibilities = std::move(figures.responsibilities);
  if (options.list_file_types) report.extensions = compute_extensions(history, filter);
  return report;
}

}  // namespace gitinspector
