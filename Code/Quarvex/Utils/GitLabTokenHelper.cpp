#include "Quarvex/Utils/GitLabTokenHelper.hpp"


#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TextFile.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {
namespace {

std::string line_and_column(const std::string& text, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

Json read_token_file(const std::filesystem::path& file) {
  const std::optional<std::string> text = read_whole_file(file);
  if (!text) throw QuarvexError("cannot read the token file " + file.string());
  const std::string& content = *text;
  try {
    return Json::parse(content);
  } catch (const Json::parse_error& error) {
    // Only the place is named: the parser's own message quotes the text near it, maybe a token.
    throw QuarvexError("the token file " + file.string() + " is not valid JSON: it breaks at " +
                       line_and_column(content, error.byte));
  } catch (const Json::exception&) {
    throw QuarvexError("the token file " + file.string() + " is not valid JSON: a number is out of range");
  }
}

}  // namespace

GitLabTokenHelper::GitLabTokenHelper() : working_directory_(std::filesystem::current_path()) {}

std::string GitLabTokenHelper::get_token_for_url(const std::string& url) const {
  const std::filesystem::path file = working_directory_ / "token_info.json";
  Json entries = read_token_file(file);
  if (!entries.is_array()) {
    throw QuarvexError("the token file " + file.string() + " must hold a JSON array of {url, token}");
  }
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    auto found = entry.find("url");
    if (found == entry.end() || !found->is_string() || found->get<std::string>() != url) continue;
    auto token = entry.find("token");
    if (token == entry.end() || !token->is_string()) {
      throw QuarvexError("the entry for GitLab Url " + url + " in " + file.string() +
                         " has no text \"token\"");
    }
    return token->get<std::string>();
  }
  throw QuarvexError("No valid token found for GitLab Url: " + url);
}

}  // namespace quarvex
