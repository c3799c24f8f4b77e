#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/GitLabTokenHelper.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

// Each test runs in its own process, so moving into a fresh folder touches no other test.
class GitLabTokenHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quarvex-token-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir_);
  }
  void write_tokens(const std::string& text) { std::ofstream(dir_ / "token_info.json") << text; }
  std::string error_of(const std::string& url) {
    try {
      GitLabTokenHelper().get_token_for_url(url);
    } catch (const QuarvexError& e) {
      return e.what();
    }
    return "(no error)";
  }

  fs::path dir_;
};

TEST_F(GitLabTokenHelperTest, LooksTheUrlUpExactlyAndTakesTheFirstEntry) {
  write_tokens(R"([
    {"url": "https://a.example/", "token": "first", "note": "other keys are ignored"},
    {"url": "https://b.example", "token": "no-slash"},
    {"url": "https://a.example/", "token": "second"},
    {"url": "https://C.example/", "token": "upper"}
  ])");
  GitLabTokenHelper helper;
  EXPECT_EQ(helper.get_token_for_url("https://a.example/"), "first");
  EXPECT_EQ(helper.get_token_for_url("https://b.example"), "no-slash");
  for (const char* url : {"https://b.example/", "https://c.example/", "https://a.example"}) {
    EXPECT_EQ(error_of(url), std::string("No valid token found for GitLab Url: ") + url);
  }
}

TEST_F(GitLabTokenHelperTest, ReadsTheFileOfTheStartUpFolderAfreshAtEveryLookup) {
  write_tokens(R"([{"url": "https://a.example/", "token": "old"}])");
  GitLabTokenHelper helper;
  EXPECT_EQ(helper.working_directory(), fs::current_path());
  write_tokens(R"([{"url": "https://a.example/", "token": "new"}])");
  fs::current_path(fs::temp_directory_path());  // a later change of folder does not count
  EXPECT_EQ(helper.get_token_for_url("https://a.example/"), "new");
}

TEST_F(GitLabTokenHelperTest, BadFilesGiveErrorsNamingTheFileButNoToken) {
  struct Case {
    const char* content;  // nullptr: no file at all
    std::vector<std::string> expected_parts;
  };
  const std::string file = (dir_ / "token_info.json").string();
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Case cases[] = {
      {nullptr, {"token_info.json", "cannot read"}},
      {"[{\"url\": \"https://a.example/\",\n \"token\": \"s3cret-value", {file, "line 2", "not JSON"}},
      {"{\"url\": \"https://a.example/\"}", {file, "array"}},
      {"[{\"url\": \"https://a.example/\", \"token\": 1e999}]", {file, "not JSON", "out of range"}},
      {deep.c_str(), {file, "nests deeper than 256 levels"}},
      {"[{\"url\": \"https://a.example/\", \"token\": 12345}]", {"https://a.example/", "token"}},
      {"[\"https://a.example/\", {\"url\": 5, \"token\": \"s3cret-x\"}]", {"https://a.example/"}},
      {R"([{"url": "https://a.example/"}, {"url": "https://a.example/", "token": "later"}])",
       {"https://a.example/", "token"}},
  };
  // Control characters would end the header the token travels in, or cut it short.
  for (const char* bad : {"s3cret\\r\\nX-Injected: 1", "s3cret\\n", "s3cret\\u0000tail", "s3cret\\tx",
                          "s3cret\\u001b[0m", "s3cret\\u007f"}) {
    write_tokens(std::string(R"([{"url": "https://a.example/", "token": ")") + bad + "\"}]");
    std::string message = error_of("https://a.example/");
    for (const std::string& part : {file, std::string("https://a.example/"), std::string("control character")}) {
      EXPECT_NE(message.find(part), std::string::npos) << bad << ": " << message;
    }
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
  }
  for (const Case& c : cases) {
    fs::remove(dir_ / "token_info.json");
    if (c.content) write_tokens(c.content);
    std::string message = error_of("https://a.example/");
    for (const auto& part : c.expected_parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    EXPECT_EQ(message.find("later"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace quarvex
