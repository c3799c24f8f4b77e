#include "Quarvex/Miners/WikiMiner.hpp"

#include <unicode/uchar.h>

#include <cstdio>
#include <vector>

#include "Quarvex/Miners/gitinspectorRun.hpp"
#include "Quarvex/Utils/gitTimeBox.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex {
namespace {

std::vector<std::string> arguments(const Json& times, const std::string& folder) {
  auto box = time_box_of(times);
  if (!box) return {"--format=json", "-m", "--file-types=md", "-r", "-l", "-T", "-w", folder};
  auto bounds = since_until_arguments(*box);
  return {"--format=json", "-m", "--file-types=md", bounds[0], bounds[1], "-l", "-r", "-T", "-w", folder};
}

// The text decoded once, so the scan can look at whole characters.
struct CodePoint {
  char32_t value;
  std::size_t offset;  // byte offset in the text
};

std::vector<CodePoint> code_points(std::string_view text) {
  std::vector<CodePoint> out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t n = utf8::valid_sequence_length(text, pos);
    if (n == 0) n = 1;  // not reached for repaired input: invalid bytes were dropped before
    out.push_back({utf8::decode_at(text, pos, n), pos});
    pos += n;
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || u_isUWhiteSpace(static_cast<UChar32>(c));
}

// End (one past the closing quote) of an occurrence starting at `start`, or 0 when none starts there.
std::size_t occurrence_end(const std::vector<CodePoint>& cps, std::size_t start) {
  std::size_t i = start;
  while (i < cps.size() && cps[i].value == U'"') ++i;
  if (i == start) return 0;
  std::size_t word_start = i;
  while (i < cps.size() && utf8::is_word_character(cps[i].value)) ++i;
  if (i == word_start || i >= cps.size() || cps[i].value != U'"') return 0;
  return i + 1;
}

bool counts(const std::vector<CodePoint>& cps, std::size_t after) {
  if (after >= cps.size()) return true;
  char32_t next = cps[after].value;
  if (next == U':' || next == U',') return false;
  return !(is_white_space(next) && after + 1 < cps.size() && cps[after + 1].value == U']');
}

}  // namespace

WikiMiner::WikiMiner() : report_folder_("AnalysisResults/Wiki_Infos") {
  std::filesystem::create_directory(report_folder_);
}

std::string WikiMiner::replaceDoubleQuote(std::string_view match) {
  std::string out(match);
  for (char& c : out) {
    if (c == '"') c = '\'';
  }
  return out;
}

std::string WikiMiner::repair_quotes(std::string_view text) {
  std::vector<CodePoint> cps = code_points(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // bytes of `text` already in `out`
  for (std::size_t i = 0; i < cps.size();) {
    std::size_t end = occurrence_end(cps, i);
    if (end == 0 || !counts(cps, end)) {
      ++i;
      continue;
    }
    std::size_t from = cps[i].offset;
    std::size_t to = end < cps.size() ? cps[end].offset : text.size();
    out.append(text.substr(copied, from - copied));
    out += replaceDoubleQuote(text.substr(from, to - from));
    copied = to;
    i = end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string WikiMiner::escape_control_characters_in_strings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (in_string && byte < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
      escaped = false;
      continue;
    }
    out += c;
    if (escaped) {
      escaped = false;
    } else if (in_string && c == '\\') {
      escaped = true;
    } else if (c == '"') {
      in_string = !in_string;
    }
  }
  return out;
}

std::optional<Json> WikiMiner::mine_wiki(const Json& times, const std::string& repo_path) const {
  if (repo_path.empty()) return std::nullopt;
  auto report_file = report_folder_ / (gitinspector_run::report_name(repo_path) + ".json");
  std::string tool = gitinspector_run::program();
  gitinspector_run::run(tool, arguments(times, repo_path), report_file);
  return read_report(gitinspector_run::read_file(report_file), tool, report_file);
}

Json WikiMiner::read_report(std::string_view raw, const std::string& tool, const std::filesystem::path& report_file) {
  std::string text = utf8::normalize_line_ends(utf8::drop_invalid(raw));
  return gitinspector_run::parse(escape_control_characters_in_strings(repair_quotes(text)), tool, report_file);
}

}  // namespace quarvex
