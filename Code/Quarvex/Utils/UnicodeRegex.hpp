#pragma once
// Regular expressions over UTF-8 text in which \w, \d and \b know every script (PCRE2 with UTF and
// UCP), so "@Jürgen" and "@正男" are whole words.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

class UnicodeRegex {
 public:
  struct Match {
    std::size_t begin = 0;  // byte offsets of the whole match in the subject
    std::size_t end = 0;
    std::vector<std::optional<std::string>> groups;  // [0] is the whole match; unset groups are nullopt

    const std::string& text() const { return *groups.front(); }
  };
  using Replacer = std::function<std::string(const Match&)>;

  // Throws QuarvexError naming the pattern and PCRE2's reason when it does not compile.
  explicit UnicodeRegex(const std::string& pattern);
  ~UnicodeRegex();
  UnicodeRegex(UnicodeRegex&&) noexcept;
  UnicodeRegex& operator=(UnicodeRegex&&) noexcept;

  // Every non-overlapping match, left to right. A subject that is not valid UTF-8 throws.
  std::vector<Match> find_all(std::string_view subject) const;
  // The subject with each match replaced by what `replace` returns for it.
  std::string substitute(std::string_view subject, const Replacer& replace) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  std::string pattern_;
};

}  // namespace quarvex
