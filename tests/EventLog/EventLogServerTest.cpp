// Whether an event log was mined from the current server: forms of one server match, other
// servers do not, and a log that names none is taken as the current server's.
#include <gtest/gtest.h>

#include "Quarvex/EventLog/EventLogServer.hpp"

namespace quarvex {
namespace {

TEST(EventLogServer, FormsOfOneServerMatchAndOthersDoNot) {
  struct Case {
    const char* stored;
    const char* current;
    bool same;
  };
  const Case cases[] = {
      {"https://gitlab.example.org/", "https://gitlab.example.org/", true},
      {"https://gitlab.example.org", "https://gitlab.example.org/", true},
      {"HTTPS://GitLab.Example.org:443/", "https://gitlab.example.org/", true},
      {"http://127.0.0.1:80/", "http://127.0.0.1/", true},
      {"https://user@gitlab.example.org/git//", "https://gitlab.example.org/git", true},
      {"https://gitlab.example.org/?x=1#top", "https://gitlab.example.org", true},
      {"http://[::1]:8080/", "http://[::1]:8080", true},
      {"https://gitlab.example.org/", "https://gitlab.example.com/", false},
      {"https://gitlab.example.org/", "http://gitlab.example.org/", false},
      {"https://gitlab.example.org:8443/", "https://gitlab.example.org/", false},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8081/", false},
      {"https://example.org/gitlab/", "https://example.org/", false},
      {"https://example.org/Team/", "https://example.org/team/", false},
      {"http://[::1]:8080/", "http://[::1]:8081/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.current);
    EXPECT_EQ(same_server(c.stored, c.current), c.same);
  }
}

TEST(EventLogServer, OnlyALogNamingAnotherServerIsAnotherServers) {
  const std::string current = "https://a.example/";
  EXPECT_EQ(other_server_of(Json{{"_gitlab_url", "https://b.example/"}}, current), "https://b.example/");
  EXPECT_EQ(other_server_of(Json{{"_gitlab_url", "https://A.example"}}, current), std::nullopt);
  EXPECT_EQ(other_server_of(Json{{"_issues", Json::array()}}, current), std::nullopt);  // mined before the key
  EXPECT_EQ(other_server_of(Json::array(), current), std::nullopt);
}

}  // namespace
}  // namespace quarvex
