#pragma once
// The page a browser opens at an issue's web_url on the sample server: the issue's title, state,
// labels and notes, read-only, without script. Every text of the dataset is escaped.
#include <optional>

#include "Quarvex/Platform/LocalHttpServer.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// The page of the dataset's issue whose web_url has the request's path; nothing for other paths.
std::optional<ServedAnswer> issue_page(const Json& dataset, const ServedRequest& request);

// `text` safe inside HTML elements and quoted attributes.
std::string html_escaped(const std::string& text);

}  // namespace quarvex
