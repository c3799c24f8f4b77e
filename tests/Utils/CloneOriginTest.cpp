#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quarvex/Utils/CloneOrigin.hpp"

namespace quarvex {
namespace {

TEST(CloneOrigin, RepositoryAddressOfEveryRemoteForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://gitlab.example.com/team/alpha.git", "gitlab.example.com/team/alpha"},
      {"https://user:secret@GitLab.Example.com/team/alpha/", "gitlab.example.com/team/alpha"},
      {"http://127.0.0.1:8080/team/alpha", "127.0.0.1/team/alpha"},
      {"ssh://git@gitlab.example.com:2222/team/alpha.git", "gitlab.example.com/team/alpha"},
      {"git@gitlab.example.com:team/alpha.git", "gitlab.example.com/team/alpha"},
      {"gitlab.example.com:team/sub/alpha", "gitlab.example.com/team/sub/alpha"},
      {"https://gitlab.example.com/team/alpha-wiki.git", "gitlab.example.com/team/alpha-wiki"},
  };
  for (const auto& [url, address] : cases) EXPECT_EQ(repository_address(url), address) << url;
}

TEST(CloneOrigin, RemotesFromGitConfigOutput) {
  EXPECT_EQ(remote_urls("remote.origin.url git@h:team/a.git\nremote.fork.url https://h/me/a\n"),
            (std::vector<std::string>{"git@h:team/a.git", "https://h/me/a"}));
  EXPECT_TRUE(remote_urls("").empty());
}

TEST(CloneOrigin, CloneOfProjectWhenAnyRemoteNamesItsRepository) {
  Json project = {{"http_url_to_repo", "https://gitlab.example.com/team/alpha.git"},
                  {"ssh_url_to_repo", "git@gitlab.example.com:team/alpha.git"},
                  {"web_url", "https://gitlab.example.com/team/alpha"},
                  {"name", "alpha"}};
  std::vector<std::string> urls = project_repository_urls(project);
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(clone_of_project({"https://gitlab.example.com/me/fork.git", "git@gitlab.example.com:team/alpha"}, urls),
            true);
  EXPECT_EQ(clone_of_project({"https://gitlab.example.com/team/alpha-other.git"}, urls), false);
  EXPECT_EQ(clone_of_project({"https://elsewhere.example/team/alpha.git"}, urls), false);
  // Nothing to compare: no verdict.
  EXPECT_EQ(clone_of_project({}, urls), std::nullopt);
  EXPECT_EQ(clone_of_project({"https://gitlab.example.com/team/alpha.git"}, project_repository_urls(Json::object())),
            std::nullopt);
}

}  // namespace
}  // namespace quarvex
