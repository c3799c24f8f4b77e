#include "Quarvex/SampleServer/IssuePage.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Quarvex/SampleServer/GitLabAnswers.hpp"

namespace quarvex {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

const Json kDataset = Json::parse(R"({"token": "glpat-right", "projects": [{"id": 7, "issues": [
  {"iid": 3, "title": "<script>alert('x')</script> & \"more\"", "state": "closed",
   "web_url": "http://127.0.0.1:9/harbor-lab/alpha/-/issues/3",
   "labels": ["bug", "<b>ui</b>"],
   "notes": [{"body": "Fixed in <img src=x onerror=alert(1)>", "created_at": "2024-01-02T03:04:05Z",
              "author": {"name": "Ada <Park>"}}]},
  {"iid": 4, "title": "Quiet", "state": "opened", "web_url": "http://127.0.0.1:9/harbor-lab/alpha/-/issues/4"}]}]})");

ServedAnswer get(const std::string& path) { return gitlab_answer(kDataset, {path, path, {}, "127.0.0.1:9", "", 1, false}); }

// The issue link of the explorer opens a page of data: every text escaped, nothing that runs.
TEST(IssuePage, ServesTheIssueAtItsWebUrlWithEveryTextEscaped) {
  const ServedAnswer page = get("/harbor-lab/alpha/-/issues/3");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].second, "default-src 'none'; style-src 'unsafe-inline'");
  for (const char* shown : {"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;", "#3", "closed",
                            "<li>bug</li>", "&lt;b&gt;ui&lt;/b&gt;", "Fixed in &lt;img src=x onerror=alert(1)&gt;",
                            "Ada &lt;Park&gt;", "2024-01-02T03:04:05Z"}) {
    EXPECT_THAT(page.body, HasSubstr(shown));
  }
  EXPECT_THAT(page.body, Not(HasSubstr("<script")));
  EXPECT_THAT(page.body, Not(HasSubstr("<img")));
  EXPECT_THAT(get("/harbor-lab/alpha/-/issues/4").body, AllOf(HasSubstr("No labels."), HasSubstr("No notes.")));
}

TEST(IssuePage, OtherPathsStayGitLabs404) {
  for (const char* path : {"/harbor-lab/alpha/-/issues/5", "/harbor-lab/alpha/-/issues/3/extra", "/", "/elsewhere"}) {
    const ServedAnswer answer = get(path);
    EXPECT_EQ(answer.status, 404) << path;
    EXPECT_EQ(answer.body, R"({"error":"404 Not Found"})") << path;
  }
}

}  // namespace
}  // namespace quarvex
