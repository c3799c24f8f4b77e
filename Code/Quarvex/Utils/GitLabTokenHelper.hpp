#pragma once
#include <filesystem>
#include <string>

namespace quarvex {

// The token file's name, in the folder the program works in.
inline constexpr const char* kTokenFileName = "token_info.json";

// Looks a server's access token up in token_info.json of the start-up working directory.
// The file is read afresh at every lookup, so edits count from the next setupApi.
class GitLabTokenHelper {
 public:
  GitLabTokenHelper();  // records the working directory
  // The token of the first entry whose url equals `url` exactly; throws
  // "No valid token found for GitLab Url: " + url when none does.
  std::string get_token_for_url(const std::string& url) const;
  const std::filesystem::path& working_directory() const { return working_directory_; }

 private:
  std::filesystem::path working_directory_;
};

}  // namespace quarvex
