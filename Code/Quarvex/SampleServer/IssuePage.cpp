#include "Quarvex/SampleServer/IssuePage.hpp"

#include <string_view>

namespace quarvex {
namespace {

// "https://host:port/a/b" -> "/a/b"; empty when it names no path.
std::string path_of(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return "";
  const std::size_t path = url.find('/', scheme + 3);
  return path == std::string_view::npos ? "" : std::string(url.substr(path));
}

std::string text_of(const Json& object, const char* key) {
  const auto found = object.is_object() ? object.find(key) : object.end();
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

const Json& list_in(const Json& owner, const char* key) {
  static const Json empty = Json::array();
  const auto found = owner.is_object() ? owner.find(key) : owner.end();
  return found != owner.end() && found->is_array() ? *found : empty;
}

const Json* issue_at(const Json& dataset, const std::string& path) {
  for (const Json& project : list_in(dataset, "projects")) {
    for (const Json& issue : list_in(project, "issues")) {
      if (!path.empty() && path_of(text_of(issue, "web_url")) == path) return &issue;
    }
  }
  return nullptr;
}

std::string labels_html(const Json& issue) {
  std::string html;
  for (const Json& label : list_in(issue, "labels")) {
    if (label.is_string()) html += "<li>" + html_escaped(label.get<std::string>()) + "</li>";
  }
  return html.empty() ? "<p>No labels.</p>" : "<ul class=\"labels\">" + html + "</ul>";
}

std::string notes_html(const Json& issue) {
  std::string html;
  for (const Json& note : list_in(issue, "notes")) {
    const std::string author = note.is_object() && note.contains("author") ? text_of(note["author"], "name") : "";
    html += "<li><p class=\"meta\">" + html_escaped(author) + " · " + html_escaped(text_of(note, "created_at")) +
            "</p><p class=\"body\">" + html_escaped(text_of(note, "body")) + "</p></li>";
  }
  return html.empty() ? "<p>No notes.</p>" : "<ol class=\"notes\">" + html + "</ol>";
}

}  // namespace

std::string html_escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<ServedAnswer> issue_page(const Json& dataset, const ServedRequest& request) {
  const Json* issue = issue_at(dataset, request.path);
  if (!issue) return std::nullopt;
  const std::string title = text_of(*issue, "title");
  const auto iid = issue->find("iid");
  const std::string reference = "#" + (iid != issue->end() && iid->is_number_integer() ? iid->dump() : "");
  ServedAnswer answer;
  answer.content_type = "text/html; charset=utf-8";
  // Data only: nothing on the page may run or load.
  answer.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  answer.body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_escaped(title) +
                " (" + reference + ") · sample server</title>"
                "<style>body{font:16px/1.5 sans-serif;max-width:50em;margin:2em auto;padding:0 1em}"
                ".meta{color:#555;margin:0}.body{white-space:pre-wrap;margin:0 0 1em}</style></head><body>"
                "<p>Sample server of Quarvex's demo mode: an invented issue, read only.</p>"
                "<h1>" + html_escaped(title) + " <small>" + reference + "</small></h1>"
                "<p>State: <strong class=\"state\">" + html_escaped(text_of(*issue, "state")) + "</strong></p>"
                "<h2>Labels</h2>" + labels_html(*issue) + "<h2>Notes</h2>" + notes_html(*issue) + "</body></html>\n";
  return answer;
}

}  // namespace quarvex
