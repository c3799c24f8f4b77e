#include "GitData.hpp"

#include <charconv>
#include <unordered_map>

namespace gitinspector {
namespace {

std::int64_t to_int(std::string_view text) {
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  std::string_view next() {
    if (done()) return {};
    std::size_t end = text_.find('\0', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view token = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return token;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// "ADDED\tDELETED\tPATH"; an empty PATH means a rename whose names follow as two tokens.
FileChange parse_numstat(std::string_view entry, TokenReader& tokens) {
  FileChange change;
  std::size_t tab1 = entry.find('\t');
  std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : entry.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) {
    change.binary = true;  // not a numstat line at all: count nothing
    return change;
  }
  std::string_view added = entry.substr(0, tab1);
  std::string_view deleted = entry.substr(tab1 + 1, tab2 - tab1 - 1);
  change.path = std::string(entry.substr(tab2 + 1));
  if (change.path.empty()) {
    tokens.next();  // the old name
    change.path = std::string(tokens.next());
  }
  change.binary = added == "-" || deleted == "-";
  if (!change.binary) {
    change.added = static_cast<int>(to_int(added));
    change.deleted = static_cast<int>(to_int(deleted));
  }
  return change;
}

// SHA-1 or SHA-256 object names.
bool is_commit_id(std::string_view word) {
  if (word.size() != 40 && word.size() != 64) return false;
  for (char c : word) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::vector<Commit> parse_log(std::string_view text) {
  std::vector<Commit> commits;
  TokenReader tokens(text);
  while (!tokens.done()) {
    std::string_view token = tokens.next();
    while (!token.empty() && token.front() == '\n') token.remove_prefix(1);
    if (token.empty()) continue;
    if (token.front() == '\x01') {
      Commit& commit = commits.emplace_back();
      commit.hash = std::string(token.substr(1));
      commit.committer_time = to_int(tokens.next());
      commit.committer_date = std::string(tokens.next());
      commit.author_name = std::string(tokens.next());
      commit.author_email = std::string(tokens.next());
    } else if (!commits.empty()) {
      commits.back().files.push_back(parse_numstat(token, tokens));
    }
  }
  return commits;
}

std::vector<BlameLine> parse_blame(std::string_view text) {
  struct CommitInfo {
    std::string email;
    std::int64_t time = 0;
    bool boundary = false;
  };
  std::unordered_map<std::string, CommitInfo> infos;
  std::vector<BlameLine> lines;
  CommitInfo* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    if (line.front() == '\t') {
      if (!current) continue;
      lines.push_back({current->email, current->time, current->boundary, std::string(line.substr(1))});
    } else if (std::size_t space = line.find(' '); is_commit_id(line.substr(0, space))) {
      current = &infos[std::string(line.substr(0, space))];
    } else if (!current) {
      continue;
    } else if (line.starts_with("author-mail ")) {
      std::string_view mail = line.substr(12);
      if (mail.size() >= 2 && mail.front() == '<' && mail.back() == '>') mail = mail.substr(1, mail.size() - 2);
      current->email = std::string(mail);
    } else if (line.starts_with("author-time ")) {
      current->time = to_int(line.substr(12));
    } else if (line == "boundary") {
      current->boundary = true;
    }
  }
  return lines;
}

std::vector<std::string> parse_tree(std::string_view text) {
  std::vector<std::string> paths;
  TokenReader tokens(text);
  while (!tokens.done()) {
    std::string_view entry = tokens.next();  // "MODE TYPE OBJECT\tPATH"
    std::size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view info = entry.substr(0, tab);
    if (info.find(" blob ") == std::string_view::npos || info.starts_with("120000")) continue;
    paths.emplace_back(entry.substr(tab + 1));
  }
  return paths;
}

std::string extension_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

}  // namespace gitinspector
