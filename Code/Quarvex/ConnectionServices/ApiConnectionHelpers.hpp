#pragma once
// What the files of ApiConnectionService share: the request headers, query values, status checks
// and the numbers read off listed elements.
#include <cstdint>
#include <string>
#include <vector>

#include "Quarvex/Platform/HttpClient.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::api_connection {

Headers make_header(const std::string& token);
// Query values travel percent-encoded: a zone offset's '+' would otherwise read as a space.
std::string encode_query_value(const std::string& value);
// A request's answer that is not a success throws in the user's words.
void check_status(const std::string& url, const HttpResponse& answer, const Headers& headers);
std::int64_t member_number(const Json& item, const char* member, const std::string& url);
std::vector<std::int64_t> member_numbers(const Json& items, const char* member, const std::string& url);

}  // namespace quarvex::api_connection
