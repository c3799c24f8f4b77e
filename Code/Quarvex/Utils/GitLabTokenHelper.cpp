#include "Quarvex/Utils/GitLabTokenHelper.hpp"

#include <algorithm>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/TextFile.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/JsonInput.hpp"

namespace quarvex {
namespace {

Json read_token_file(const std::filesystem::path& file) {
  const std::optional<std::string> text = read_whole_file(file);
  if (!text) throw QuarvexError("cannot read the token file " + file.string());
  return parse_json_input(*text, "the token file " + file.string());
}

// A line break in a token would end the header it travels in and start another; a NUL would cut
// it short unseen.
bool has_control_character(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

GitLabTokenHelper::GitLabTokenHelper() : working_directory_(std::filesystem::current_path()) {}

std::string GitLabTokenHelper::get_token_for_url(const std::string& url) const {
  const std::filesystem::path file = working_directory_ / kTokenFileName;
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
      throw QuarvexError("the entry for GitLab Url " + url + " in " + file.string() + " has no text \"token\"");
    }
    const std::string& value = token->get_ref<const std::string&>();
    if (has_control_character(value)) {
      throw QuarvexError("the token for GitLab Url " + url + " in " + file.string() +
                         " contains a control character (such as a line break, tab or NUL); a token is one line of "
                         "printable characters");
    }
    return value;
  }
  throw QuarvexError("No valid token found for GitLab Url: " + url);
}

}  // namespace quarvex
