#include "Quarvex/SampleServer/SampleHistory.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

#include "Quarvex/SampleServer/SamplePeople.hpp"

namespace quarvex {
namespace {

using Tree = std::map<std::string, std::vector<std::string>>;  // path -> lines

// Some people commit far more than others, as in every team.
constexpr std::array<int, 12> kCommitWeights = {30, 22, 16, 12, 9, 7, 6, 5, 4, 3, 2, 2};

int weighted_author(SampleDice& dice) {
  int total = 0;
  for (int weight : kCommitWeights) total += weight;
  int roll = dice.below(total);
  for (int i = 0; i < 12; ++i) {
    if ((roll -= kCommitWeights[i]) < 0) return i;
  }
  return 0;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A PNG signature and chunk-like bytes, NULs included: git must store it as binary.
std::string logo_bytes(std::uint64_t seed) {
  SampleDice dice(seed);
  std::string bytes = "\x89PNG\r\n\x1a\n";
  static constexpr char kHeader[] = "\0\0\0\rIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0";
  bytes += std::string(kHeader, sizeof kHeader - 1);
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>(dice.below(256));
  return bytes;
}

const std::vector<std::string> kModules = {"tides", "stations", "forecast", "units", "cli"};
const std::vector<std::string> kTopics = {"high water",   "low water",    "station lookup", "time zones",
                                          "metric units", "harmonics",    "cache",          "csv export",
                                          "moon phase",   "spring tides", "neap tides",     "plots"};
const std::vector<std::string> kVerbs = {"Add", "Fix", "Refactor", "Speed up", "Document", "Test"};

Tree initial_tree() {
  Tree tree;
  tree["README.md"] = {"# Tidepool", "", "Tide tables for small harbours.",         "",
                       "## Usage",   "", "    tidepool forecast --station KIRKWALL"};
  for (const std::string& module : kModules) {
    tree["src/tidepool/" + module + ".py"] = {"\"\"\"The " + module + " of a tide table.\"\"\"", "", "import math", ""};
  }
  tree["tests/test_tides.py"] = {"import unittest", "", "from tidepool import tides", ""};
  tree["docs/usage.md"] = {"# Using tidepool", ""};
  return tree;
}

// One change to one file: a new function, an edited line, a removed line pair, or a comment.
std::string change_file(Tree& tree, SampleDice& dice, std::size_t serial) {
  const std::string module = kModules[static_cast<std::size_t>(dice.below(5))];
  const std::string topic = kTopics[static_cast<std::size_t>(dice.below(12))];
  const std::string verb = kVerbs[static_cast<std::size_t>(dice.below(6))];
  std::string path = "src/tidepool/" + module + ".py";
  if (verb == "Test") path = "tests/test_tides.py";
  if (verb == "Document") path = dice.chance(50) ? "docs/usage.md" : "README.md";
  std::vector<std::string>& lines = tree[path];
  const std::string name = topic.substr(0, topic.find(' ')) + "_" + std::to_string(serial);
  int kind = dice.below(10);
  if (verb == "Document") {
    lines.push_back("");
    lines.push_back("The " + topic + " option (" + std::to_string(serial) + ") is described here.");
  } else if (verb == "Test") {
    lines.insert(lines.end(), {"", "class Test" + std::to_string(serial) + "(unittest.TestCase):",
                               "    def test_" + name + "(self):", "        self.assertTrue(tides.ready())"});
  } else if (kind < 5 || lines.size() < 8) {
    lines.insert(lines.end(), {"", "def " + name + "(level, hours=" + std::to_string(dice.below(24)) + "):",
                               "    # " + topic + " for the given level", "    if level < 0:", "        return 0.0",
                               "    return math.sin(level * hours) * " + std::to_string(1 + dice.below(9))});
  } else if (kind < 8) {
    std::size_t at = 4 + static_cast<std::size_t>(dice.below(static_cast<int>(lines.size()) - 4));
    lines[at] = "    # " + topic + " revised (" + std::to_string(serial) + ")";
  } else {
    std::size_t at = 4 + static_cast<std::size_t>(dice.below(static_cast<int>(lines.size()) - 5));
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin() + static_cast<std::ptrdiff_t>(at) + 2);
  }
  return verb + " " + topic + " in " + (verb == "Document" ? path : module);
}

class HistoryBuilder {
 public:
  explicit HistoryBuilder(std::uint64_t seed) : dice_(seed) {}

  std::size_t commit(const std::string& branch, Tree& tree, std::int64_t time, std::string message,
                     std::optional<std::size_t> parent, int author, const std::set<std::string>& changed,
                     std::optional<std::size_t> merged = {}) {
    SampleCommit c{author, time, std::move(message), branch, {}, parent, merged};
    for (const std::string& path : changed) c.files[path] = joined(tree[path]);
    history_.commits.push_back(std::move(c));
    history_.tips[branch] = history_.commits.size() - 1;
    return history_.commits.size() - 1;
  }

  // One ordinary commit of a random author changing one or two files.
  std::size_t work(const std::string& branch, Tree& tree, std::int64_t time, std::optional<std::size_t> parent,
                   const std::string& suffix = "") {
    Tree before = tree;
    std::string message = change_file(tree, dice_, history_.commits.size());
    if (dice_.chance(20)) change_file(tree, dice_, history_.commits.size() + 1000);
    std::set<std::string> changed;
    for (const auto& [path, lines] : tree) {
      if (before[path] != lines) changed.insert(path);
    }
    return commit(branch, tree, time, message + suffix, parent, weighted_author(dice_), changed);
  }

  SampleDice& dice() { return dice_; }
  SampleHistory& history() { return history_; }

 private:
  SampleDice dice_;
  SampleHistory history_;
};

// A working-day hour: 08:00 to 18:59.
std::int64_t working_time(std::int64_t day_start, SampleDice& dice) {
  const std::int64_t hour = 8 + dice.below(11);
  return day_start + hour * 3600 + dice.below(60) * 60;
}

}  // namespace

SampleHistory sample_project_history() {
  HistoryBuilder builder(20260105);
  SampleDice& dice = builder.dice();
  Tree main_tree = initial_tree();
  const std::int64_t first_day = sample_epoch(2026, 1, 5);
  constexpr int kMainCommits = 286;
  std::set<std::string> all_paths;
  for (const auto& [path, lines] : main_tree) all_paths.insert(path);
  all_paths.insert("assets/logo.png");
  std::optional<std::size_t> tip =
      builder.commit("main", main_tree, first_day + 9 * 3600, "Start tidepool", std::nullopt, 0, {});
  builder.history().commits.back().files = {};
  for (const std::string& path : all_paths) {
    builder.history().commits.back().files[path] = path == "assets/logo.png" ? logo_bytes(1) : joined(main_tree[path]);
  }
  Tree feature_tree;
  std::optional<std::size_t> feature_tip;
  for (int k = 1; k < kMainCommits; ++k) {
    // About 345 days for the year's commits.
    std::int64_t day = first_day + static_cast<std::int64_t>(k) * 345 / kMainCommits * 86400;
    std::int64_t time = working_time(day, dice);
    if (k == 120) {
      tip = builder.commit("main", main_tree, time, "Refresh the logo", tip, 4, {});
      builder.history().commits.back().files["assets/logo.png"] = logo_bytes(2);
      continue;
    }
    if (k == 150) {
      Tree release_tree = main_tree;
      std::optional<std::size_t> release_tip = tip;
      for (int r = 0; r < 4; ++r) {
        release_tip = builder.work("release/2026.06", release_tree, time + (r + 1) * 86400 + 3600, release_tip,
                                   " for the 2026.06 release");
      }
    }
    if (k == 200) {
      feature_tree = main_tree;
      feature_tip = tip;
      for (int f = 0; f < 8; ++f) {
        std::vector<std::string>& search = feature_tree["src/tidepool/search.py"];
        search.insert(search.end(), {"", "def filter_" + std::to_string(f) + "(stations, text):",
                                     "    return [s for s in stations if text in s.name]"});
        feature_tip = builder.commit("feature/search-filters", feature_tree, time + f * 7200 + 1800,
                                     "Add search filter " + std::to_string(f + 1), feature_tip, f % 2 == 0 ? 2 : 6,
                                     {"src/tidepool/search.py"});
      }
    }
    if (k == 215) {
      main_tree["src/tidepool/search.py"] = feature_tree["src/tidepool/search.py"];
      tip = builder.commit("main", main_tree, time, "Merge branch 'feature/search-filters' into 'main'", tip, 1,
                           {"src/tidepool/search.py"}, feature_tip);
      continue;
    }
    if (k == 260) {
      Tree fix_tree = main_tree;
      std::optional<std::size_t> fix_tip = tip;
      for (int x = 0; x < 3; ++x) {
        fix_tip = builder.work("fix/#42-empty-input", fix_tree, time + (x + 1) * 5400, fix_tip, " (#42)");
      }
    }
    tip = builder.work("main", main_tree, time, tip);
  }
  return builder.history();
}

SampleHistory sample_wiki_history() {
  HistoryBuilder builder(20260112);
  SampleDice& dice = builder.dice();
  const std::vector<std::string> pages = {"home.md", "Getting-started.md", "Release-checklist.md", "Station-list.md",
                                          "FAQ.md"};
  const std::vector<int> writers = {0, 1, 2, 4, 6, 9};
  Tree tree;
  std::optional<std::size_t> tip;
  const std::int64_t first_day = sample_epoch(2026, 1, 12);
  for (int k = 0; k < 36; ++k) {
    const std::string& page = pages[static_cast<std::size_t>(k < 5 ? k : dice.below(5))];
    std::vector<std::string>& lines = tree[page];
    if (lines.empty()) lines = {"# " + page.substr(0, page.size() - 3), ""};
    lines.push_back("- Note " + std::to_string(k + 1) + ": " + kTopics[static_cast<std::size_t>(dice.below(12))]);
    std::int64_t time = working_time(first_day + k * 9 * 86400, dice);
    int author = writers[static_cast<std::size_t>(dice.below(6))];
    tip = builder.commit("main", tree, time, (k < 5 ? "Create " : "Update ") + page.substr(0, page.size() - 3), tip,
                         author, {page});
  }
  return builder.history();
}

std::string fast_import_stream(const SampleHistory& history) {
  std::ostringstream out;
  for (std::size_t i = 0; i < history.commits.size(); ++i) {
    const SampleCommit& c = history.commits[i];
    const std::string signature = sample_commit_identity(c.author, i) + " " + std::to_string(c.time) + " +0000";
    out << "commit refs/heads/" << c.branch << "\nmark :" << i + 1 << "\n";
    out << "author " << signature << "\ncommitter " << signature << "\n";
    out << "data " << c.message.size() + 1 << "\n" << c.message << "\n";
    if (c.parent) out << "from :" << *c.parent + 1 << "\n";
    if (c.merged) out << "merge :" << *c.merged + 1 << "\n";
    for (const auto& [path, content] : c.files) {
      out << "M 100644 inline " << path << "\ndata " << content.size() << "\n" << content << "\n";
    }
    out << "\n";
  }
  out << "done\n";
  return out.str();
}

std::vector<std::vector<std::string>> branches_of_commits(const SampleHistory& history) {
  std::vector<std::vector<std::string>> on(history.commits.size());
  for (const auto& [branch, tip] : history.tips) {
    std::vector<std::size_t> todo = {tip};
    std::vector<bool> seen(history.commits.size(), false);
    while (!todo.empty()) {
      std::size_t i = todo.back();
      todo.pop_back();
      if (seen[i]) continue;
      seen[i] = true;
      on[i].push_back(branch);
      if (history.commits[i].parent) todo.push_back(*history.commits[i].parent);
      if (history.commits[i].merged) todo.push_back(*history.commits[i].merged);
    }
  }
  return on;
}

}  // namespace quarvex
