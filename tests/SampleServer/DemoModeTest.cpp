#include "Quarvex/SampleServer/DemoMode.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/SampleServer/SampleDataset.hpp"
#include "Quarvex/Utils/Json.hpp"
#include "support/TempDir.hpp"

namespace quarvex {
namespace {

using test_support::TempDir;

TEST(DemoMode, WorksInAFolderBesideTheOneItWasStartedIn) {
  EXPECT_EQ(demo_folder_beside("/home/u/quarvex"), "/home/u/quarvex-demo");
  EXPECT_EQ(demo_folder_beside("/home/u/quarvex/"), "/home/u/quarvex-demo");
  EXPECT_EQ(demo_folder_beside("/home/u/a/../quarvex"), "/home/u/quarvex-demo");
}

TEST(DemoMode, WritesItsOwnTokenFileForTheRunningSampleServer) {
  TempDir dir;
  PosixProcessRunner runner;
  const std::filesystem::path folder = dir.path() / "quarvex-demo";
  DemoSession session = start_demo(folder, runner);

  std::ifstream in(folder / "token_info.json");
  const Json tokens = Json::parse(in);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0]["url"], session.server_url);
  EXPECT_EQ(tokens[0]["token"], kSampleToken);
  EXPECT_EQ(session.clones.git, folder / "tidepool");

  CurlHttpClient http;
  HttpResponse user = http.get(session.server_url + "api/v4/user", {{"Private-Token", kSampleToken}});
  EXPECT_EQ(user.status, 200);
  EXPECT_EQ(Json::parse(user.body)["username"], "mokafor");
  EXPECT_EQ(http.get(session.server_url + "api/v4/user", {{"Private-Token", "glpat-other"}}).status, 401);
  EXPECT_EQ(http.get(session.server_url + "api/v4/version", {{"Private-Token", kSampleToken}}).status, 200);
}

}  // namespace
}  // namespace quarvex
