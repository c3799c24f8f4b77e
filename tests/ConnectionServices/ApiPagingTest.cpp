#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "support/ErrorText.hpp"

namespace quarvex {
namespace {

using test_support::error_of;
using ::testing::HasSubstr;

// Answers by URL; a client that keeps asking is stopped rather than left to loop.
struct ScriptedHttp : HttpClient {
  std::function<HttpResponse(const std::string&)> answer;
  std::vector<std::string> asked;
  HttpResponse get(const std::string& url, const Headers&) override {
    asked.push_back(url);
    if (asked.size() > 1000) throw GitLabError("the client kept asking: " + url);
    return answer(url);
  }
};

// "…page=N…" of a URL, 1 for the first request.
long page_of(const std::string& url) {
  auto at = url.find("?page=");
  if (at == std::string::npos) at = url.find("&page=");
  return at == std::string::npos ? 1 : std::stol(url.substr(at + 6));
}

TEST(ApiConnectionServicePaging, ListingsEndAtTheFirstEmptyPageAndRefuseImpossiblePageNumbers) {
  struct Case {
    const char* what;
    std::function<HttpResponse(const std::string&)> answer;
    std::size_t requests;
    std::size_t items;  // when it succeeds
    const char* error;  // else a part of the message
  };
  auto page = [](long n, Headers headers) {
    return HttpResponse{200, n == 1 ? R"([{"id": 1}])" : "[]", std::move(headers)};
  };
  const Case cases[] = {
      {"a total no listing reaches",
       [&](const std::string& url) {
         return page(page_of(url), {{"X-Total-Pages", "999999999"}});
       },
       1, 0, "X-Total-Pages: 999999999, more pages than any real listing has"},
      {"a 20-digit total",
       [&](const std::string& url) {
         return page(page_of(url), {{"X-Total-Pages", "99999999999999999999"}});
       },
       1, 0, "X-Total-Pages: 99999999999999999999"},
      {"a total of 50 with empty pages after the first",
       [&](const std::string& url) {
         return page(page_of(url), {{"X-Total-Pages", "50"}});
       },
       2, 1, nullptr},
      {"a next page that always says one more",
       [&](const std::string& url) {
         const long n = page_of(url);
         return page(n, {{"X-Page", std::to_string(n)}, {"X-Next-Page", std::to_string(n + 1)}});
       },
       2, 1, nullptr},
      {"a next page no listing reaches",
       [&](const std::string& url) {
         return page(page_of(url), {{"X-Next-Page", "100001"}});
       },
       1, 0, "X-Next-Page: 100001"},
  };
  auto scripted = std::make_shared<ScriptedHttp>();
  platform().http = scripted;
  auto& api = ApiConnectionService::get_instance();
  error_of([&] { api.set_gitlab_url("http://scripted/"); });  // no token file: the URLs switch all the same
  api.set_project_id("7");
  for (const Case& c : cases) {
    scripted->asked.clear();
    scripted->answer = c.answer;
    if (c.error) {
      EXPECT_THAT(error_of([&] { api.get_project_labels(); }),
                  AllOf(HasSubstr("api/v4/projects/7/labels"), HasSubstr(c.error)))
          << c.what;
    } else {
      EXPECT_EQ(api.get_project_labels().size(), c.items) << c.what;
    }
    EXPECT_EQ(scripted->asked.size(), c.requests) << c.what;
  }
  // The same for a listing whose first request is its first page (notes, events, branches).
  scripted->asked.clear();
  scripted->answer = cases[3].answer;
  EXPECT_EQ(api.get_issue_notes(4).size(), 1u);
  EXPECT_EQ(scripted->asked.size(), 2u);
  scripted->asked.clear();
  scripted->answer = cases[0].answer;
  EXPECT_THAT(error_of([&] { api.get_issue_notes(4); }), HasSubstr("api/v4/projects/7/issues/4/notes"));
  platform().http.reset();
}

// Link headers in the shapes real servers sent: gitlab.com's offset pages ("Link", 2020), keyset
// pages ("link", lower case as current servers send names), the commits listing's lone
// rel="first"; and the links a listing must not follow.
TEST(ApiConnectionServicePaging, NextLinksAreFollowedAsGivenOnTheSameServerOnly) {
  const std::string s = "http://scripted/";
  const std::string first = s + "api/v4/projects/7/labels?per_page=100";
  const std::string offset_page_2 = s + "api/v4/projects/7/labels?id=7&page=2&per_page=100&with_counts=false";
  const std::string keyset_page_2 =
      s + "api/v4/projects/7/labels?id_after=1&order_by=id&pagination=keyset&per_page=100";
  auto link = [](const std::string& url, const char* rel) { return "<" + url + ">; rel=\"" + rel + "\""; };
  struct Case {
    const char* what;
    Headers first_headers;
    std::vector<std::string> asked;  // after the first request
    const char* error;               // a part of the message, when it fails
  };
  const Case cases[] = {
      {"offset pages", {{"Link", link(offset_page_2, "next") + ", " + link(first, "first")}}, {offset_page_2}, nullptr},
      {"keyset pages", {{"link", link(keyset_page_2, "next")}}, {keyset_page_2}, nullptr},
      {"several relations in one",
       {{"link", "<" + keyset_page_2 + ">; title=\"x, y\"; rel=\"last next\""}},
       {keyset_page_2},
       nullptr},
      {"only a first link", {{"link", link(first, "first")}, {"x-next-page", ""}}, {}, nullptr},
      {"never past X-Total-Pages", {{"Link", link(offset_page_2, "next")}, {"X-Total-Pages", "1"}}, {}, nullptr},
      {"another host",
       {{"Link", link("https://elsewhere.example/api/v4/projects/7/labels?page=2", "next")}},
       {},
       "gives its next page on another server: https://elsewhere.example/"},
      {"another port",
       {{"Link", link("http://scripted:8080/api/v4/projects/7/labels?page=2", "next")}},
       {},
       "on another server"},
      {"another scheme",
       {{"Link", link("https://scripted/api/v4/projects/7/labels?page=2", "next")}},
       {},
       "on another server"},
      {"a relative link", {{"Link", link("/api/v4/projects/7/labels?page=2", "next")}}, {}, "on another server"},
      {"another host, with the page number beside it (a server behind a proxy)",
       {{"Link", link("https://elsewhere.example/api/v4/projects/7/labels?page=2", "next")}, {"X-Next-Page", "2"}},
       {first + "&page=2"},
       nullptr},
      {"the first page again", {{"Link", link(first, "next")}}, {}, "gives as its next page one asked before"},
  };
  auto scripted = std::make_shared<ScriptedHttp>();
  platform().http = scripted;
  auto& api = ApiConnectionService::get_instance();
  error_of([&] { api.set_gitlab_url(s); });  // no token file: the URLs switch all the same
  api.set_project_id("7");
  for (const Case& c : cases) {
    scripted->asked.clear();
    scripted->answer = [&](const std::string& url) {
      if (url == first) return HttpResponse{200, R"([{"id": 1, "name": "a"}])", c.first_headers};
      return HttpResponse{200, R"([{"id": 2, "name": "b"}])", {{"x-next-page", ""}}};
    };
    std::vector<std::string> expected = {first};
    expected.insert(expected.end(), c.asked.begin(), c.asked.end());
    if (c.error) {
      EXPECT_THAT(error_of([&] { api.get_project_labels(); }),
                  AllOf(HasSubstr("the answer of " + first), HasSubstr(c.error)))
          << c.what;
    } else {
      EXPECT_EQ(api.get_project_labels().size(), 1 + c.asked.size()) << c.what;
    }
    EXPECT_EQ(scripted->asked, expected) << c.what;
  }
  platform().http.reset();
}
}  // namespace
}  // namespace quarvex
