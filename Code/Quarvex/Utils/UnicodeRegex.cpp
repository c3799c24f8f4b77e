#include "Quarvex/Utils/UnicodeRegex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {

struct UnicodeRegex::Compiled {
  pcre2_code* code = nullptr;
  ~Compiled() { pcre2_code_free(code); }
};

namespace {

std::string pcre2_message(int error_code) {
  PCRE2_UCHAR buffer[256];
  pcre2_get_error_message(error_code, buffer, sizeof buffer);
  return reinterpret_cast<const char*>(buffer);
}

struct MatchData {
  pcre2_match_data* data;
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
};

// Every group of the pattern gets a slot; groups after the last one that took part stay unset.
UnicodeRegex::Match read_match(std::string_view subject, pcre2_match_data* data, int count, std::uint32_t groups) {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  UnicodeRegex::Match match;
  match.begin = ovector[0];
  match.end = ovector[1];
  for (int i = 0; i <= static_cast<int>(groups); ++i) {
    if (i >= count || ovector[2 * i] == PCRE2_UNSET) {
      match.groups.emplace_back(std::nullopt);
    } else {
      match.groups.emplace_back(std::string(subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i])));
    }
  }
  return match;
}

// Past one UTF-8 code point, so an empty match never stops the scan inside a character.
std::size_t next_code_point(std::string_view subject, std::size_t offset) {
  ++offset;
  while (offset < subject.size() && (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80) ++offset;
  return offset;
}

}  // namespace

UnicodeRegex::UnicodeRegex(const std::string& pattern) : compiled_(std::make_unique<Compiled>()), pattern_(pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                  PCRE2_UTF | PCRE2_UCP, &error_code, &error_offset, nullptr);
  if (compiled_->code == nullptr) {
    throw QuarvexError("Invalid regular expression \"" + pattern + "\" at offset " +
                       std::to_string(error_offset) + ": " + pcre2_message(error_code));
  }
  // Where the platform has no JIT, matching stays interpreted: same results, slower.
  pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE);
}

UnicodeRegex::~UnicodeRegex() = default;
UnicodeRegex::UnicodeRegex(UnicodeRegex&&) noexcept = default;
UnicodeRegex& UnicodeRegex::operator=(UnicodeRegex&&) noexcept = default;

std::vector<UnicodeRegex::Match> UnicodeRegex::find_all(std::string_view subject) const {
  std::vector<Match> matches;
  MatchData match_data(compiled_->code);
  auto text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  std::uint32_t groups = 0;
  pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
  std::size_t offset = 0;
  std::uint32_t options = 0;
  while (offset <= subject.size()) {
    int count = pcre2_match(compiled_->code, text, subject.size(), offset, options, match_data.data, nullptr);
    if (count == PCRE2_ERROR_NOMATCH) {
      if (options == 0) break;
      // No non-empty match where the last empty one was: step over one character.
      options = 0;
      offset = next_code_point(subject, offset);
      continue;
    }
    if (count < 0) {
      throw QuarvexError("Regular expression \"" + pattern_ + "\" failed: " + pcre2_message(count));
    }
    Match match = read_match(subject, match_data.data, count, groups);
    offset = match.end;
    options = match.begin == match.end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    matches.push_back(std::move(match));
  }
  return matches;
}

std::string UnicodeRegex::substitute(std::string_view subject, const Replacer& replace) const {
  std::string result;
  std::size_t copied = 0;
  for (const Match& match : find_all(subject)) {
    result.append(subject.substr(copied, match.begin - copied));
    result += replace(match);
    copied = match.end;
  }
  result.append(subject.substr(copied));
  return result;
}

}  // namespace quarvex
