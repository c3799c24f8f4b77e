#pragma once
// Walking GitLab's paged listings, whatever sends the requests: the first request is page 1;
// each next page is the answer's `Link: <...>; rel="next"` as given, else X-Next-Page, else the
// next number up to X-Total-Pages. A listing ends at its first empty page and never goes past
// X-Total-Pages; a page count or number beyond any real listing, a next page on another server
// and one asked before are errors naming the request.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Quarvex/Platform/HttpClient.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::api_paging {

// A request whose answer is a success; any other answer throws in the user's words.
using Send = std::function<HttpResponse(const std::string& url)>;
// Gets each page of a listing and whether a next one is announced; false stops the listing.
using TakePage = std::function<bool(Json& page, bool next_announced)>;

// No real listing comes near: 10 million records at 100 a page. A server that claims more (or
// keeps announcing one page more) would have us asking for ever.
inline constexpr std::int64_t kMostPages = 100000;

// A header's whole non-negative number, absent when missing or malformed.
std::optional<std::int64_t> header_number(const HttpResponse& answer, const char* name);
std::string with_query(const std::string& url, const std::string& pair);
// What an error answer says about itself, for messages ("404 Project Not Found").
std::string server_message(const Json& body);
Json parse_body(const HttpResponse& answer, const std::string& url);
Json list_or_error(Json answer, const std::string& url);

// Hands `first_page` (the body of `first`) and every page after it to `take`.
void walk_pages(const HttpResponse& first, Json first_page, const std::string& first_url, const Send& send,
                const TakePage& take);
// Every element of the listing whose first answer is `first`; an error body goes back as it came.
Json pages_after(const HttpResponse& first, const std::string& first_url, const Send& send);
Json pages_from_first(const std::string& first_url, const Send& send);
// X-Total, or the elements counted over all pages of the same request when it is missing.
std::int64_t total_count(const std::string& url, const Send& send);
std::int64_t total_pages(const std::string& url, const Send& send);

}  // namespace quarvex::api_paging
