#include "support/FakeGitLab.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

#include "Quarvex/Platform/ProcessRunner.hpp"

namespace quarvex::test_support {
namespace {

// Keys of a project in the dataset that are its lists, not members of the project object.
const std::set<std::string> kProjectLists = {
    "issues",   "labels",  "members",        "events",          "wikis",           "milestones",
    "branches", "commits", "merge_requests", "issues_statistics", "wiki_enabled", "member"};
const std::set<std::string> kIssueLists = {"notes", "resource_label_events", "participants"};

struct Answer {
  int status = 200;
  Json body;
  bool paged = false;
  bool totals = true;
};

Answer message(int status, const std::string& text) { return {status, Json{{"message", text}}}; }
Answer not_found(const std::string& what = "404 Not found") { return message(404, what); }
Answer list(Json items, bool totals = true) { return {200, std::move(items), true, totals}; }

Json without(const Json& object, const std::set<std::string>& keys) {
  Json out = Json::object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!keys.count(it.key())) out[it.key()] = it.value();
  }
  return out;
}

const Json& list_of(const Json& owner, const char* key) {
  static const Json empty = Json::array();
  auto found = owner.find(key);
  return found != owner.end() && found->is_array() ? *found : empty;
}

const Json* find_by(const Json& items, const char* key, long long value) {
  for (const Json& item : items) {
    auto found = item.find(key);
    if (found != item.end() && found->is_number_integer() && found->get<long long>() == value) {
      return &item;
    }
  }
  return nullptr;
}

std::optional<long long> number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return std::stoll(text);
}

std::string param(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// Keeps the elements whose text member lies in [after, before] where those bounds are asked.
Json within(const Json& items, const char* member, const std::string& after,
            const std::string& before) {
  Json out = Json::array();
  for (const Json& item : items) {
    std::string value = item.value(member, std::string());
    if (!after.empty() && value < after) continue;
    if (!before.empty() && value > before) continue;
    out.push_back(item);
  }
  return out;
}

Json issues_statistics(const Json& project) {
  if (auto found = project.find("issues_statistics"); found != project.end()) return *found;
  long long all = 0;
  long long closed = 0;
  for (const Json& issue : list_of(project, "issues")) {
    ++all;
    if (issue.value("state", std::string()) == "closed") ++closed;
  }
  return {{"statistics", {{"counts", {{"all", all}, {"closed", closed}, {"opened", all - closed}}}}}};
}

Json milestone_issues(const Json& project, const Json& milestone) {
  Json out = Json::array();
  if (auto count = milestone.find("issues_count"); count != milestone.end()) {
    for (long long i = 1; i <= count->get<long long>(); ++i) out.push_back({{"iid", i}});
    return out;
  }
  for (const Json& issue : list_of(project, "issues")) {
    auto ms = issue.find("milestone");
    if (ms != issue.end() && ms->is_object() && ms->value("id", -1LL) == milestone.value("id", -2LL)) {
      out.push_back(without(issue, kIssueLists));
    }
  }
  return out;
}

Json commits_for(const Json& project, const httplib::Request& req) {
  std::string ref = param(req, "ref_name");
  Json out = Json::array();
  for (const Json& commit : list_of(project, "commits")) {
    auto refs = commit.find("refs");
    bool on_ref = ref.empty() || refs == commit.end() ||
                  std::find(refs->begin(), refs->end(), Json(ref)) != refs->end();
    if (on_ref) out.push_back(without(commit, {"refs"}));
  }
  return within(out, "committed_date", param(req, "since"), param(req, "until"));
}

Json merge_requests_for(const Json& project, const httplib::Request& req) {
  std::string state = param(req, "state");
  Json out = Json::array();
  for (const Json& mr : list_of(project, "merge_requests")) {
    if (state.empty() || state == "all" || mr.value("state", std::string()) == state) {
      out.push_back(mr);
    }
  }
  return within(out, "updated_at", param(req, "updated_after"), param(req, "updated_before"));
}

Answer issue_answer(const Json& issue, const std::vector<std::string>& rest,
                    const httplib::Request& req) {
  if (rest.empty()) return {200, without(issue, kIssueLists)};
  if (rest.size() > 1) return not_found();
  if (rest[0] == "participants") return {200, list_of(issue, "participants")};
  if (rest[0] == "resource_label_events") return list(list_of(issue, "resource_label_events"));
  if (rest[0] == "notes") {
    Json notes = list_of(issue, "notes");
    // GitLab lists notes newest first unless asked otherwise.
    if (param(req, "sort") != "asc") std::reverse(notes.begin(), notes.end());
    return list(notes);
  }
  return not_found();
}

Answer project_answer(const Json& dataset, const Json& project, const std::vector<std::string>& rest,
                      const httplib::Request& req) {
  if (rest.empty()) return {200, without(project, kProjectLists)};
  const std::string& what = rest[0];
  if (what == "issues") {
    const Json& issues = list_of(project, "issues");
    if (rest.size() == 1) {
      Json out = Json::array();
      for (const Json& issue : issues) out.push_back(without(issue, kIssueLists));
      return list(out);
    }
    auto iid = number(rest[1]);
    const Json* issue = iid ? find_by(issues, "iid", *iid) : nullptr;
    if (!issue) return not_found("404 Issue Not Found");
    return issue_answer(*issue, {rest.begin() + 2, rest.end()}, req);
  }
  if (rest.size() == 1) {
    if (what == "labels" || what == "members" || what == "events" || what == "milestones") {
      return list(list_of(project, what.c_str()));
    }
    if (what == "merge_requests") return list(merge_requests_for(project, req));
    if (what == "issues_statistics") return {200, issues_statistics(project)};
    if (what == "wikis") {
      if (!project.value("wiki_enabled", true)) return message(403, "403 Forbidden");
      return {200, list_of(project, "wikis")};
    }
  }
  if (what == "milestones" && rest.size() == 3 && rest[2] == "issues") {
    auto id = number(rest[1]);
    const Json* milestone = id ? find_by(list_of(project, "milestones"), "id", *id) : nullptr;
    if (!milestone) return not_found("404 Milestone Not Found");
    return list(milestone_issues(project, *milestone));
  }
  if (what == "repository" && rest.size() == 2) {
    if (rest[1] == "commits") {
      return list(commits_for(project, req), !dataset.value("commits_without_totals", false));
    }
    if (rest[1] == "branches") return list(list_of(project, "branches"));
  }
  return not_found();
}

std::string ascii_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// GitLab's search: a part of the name or path, whatever the case of ASCII letters.
bool matches_search(const Json& item, const std::string& search, bool namespaces) {
  if (search.empty()) return true;
  const std::string needle = ascii_lower(search);
  for (const char* key : {"name", "path", "full_path", "path_with_namespace"}) {
    if (!namespaces && std::string_view(key) == "path_with_namespace") continue;
    auto found = item.find(key);
    if (found != item.end() && found->is_string() && ascii_lower(found->get<std::string>()).find(needle) != std::string::npos)
      return true;
  }
  return false;
}

// The /projects or /groups listing with search, membership (the dataset's "member": true) and
// order_by=last_activity_at (newest first, as GitLab sorts by default).
Json listing(const Json& items, const std::set<std::string>& hidden, bool mine, const httplib::Request& req) {
  const std::string search = param(req, "search");
  Json out = Json::array();
  for (const Json& item : items) {
    if (mine && !item.value("member", false)) continue;
    if (matches_search(item, search, param(req, "search_namespaces") == "true")) out.push_back(without(item, hidden));
  }
  if (param(req, "order_by") == "last_activity_at") {
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
      return a.value("last_activity_at", std::string()) > b.value("last_activity_at", std::string());
    });
  }
  return out;
}

Answer route(const Json& dataset, const std::vector<std::string>& parts,
             const httplib::Request& req) {
  if (parts.empty()) return not_found();
  if (parts[0] == "projects") {
    const Json& projects = list_of(dataset, "projects");
    if (parts.size() == 1) return list(listing(projects, kProjectLists, param(req, "membership") == "true", req));
    auto id = number(parts[1]);
    const Json* project = id ? find_by(projects, "id", *id) : nullptr;
    if (!project) return not_found("404 Project Not Found");
    return project_answer(dataset, *project, {parts.begin() + 2, parts.end()}, req);
  }
  if (parts[0] == "groups") {
    const Json& groups = list_of(dataset, "groups");
    if (parts.size() == 1) return list(listing(groups, {"projects", "member"}, req.has_param("min_access_level"), req));
    auto id = number(parts[1]);
    const Json* group = id ? find_by(groups, "id", *id) : nullptr;
    if (!group) return not_found("404 Group Not Found");
    if (parts.size() == 2) return {200, without(*group, {"projects", "member"})};
    if (parts.size() == 3 && parts[2] == "projects") {
      Json out = Json::array();
      for (const Json& pid : list_of(*group, "projects")) {
        if (const Json* p = find_by(list_of(dataset, "projects"), "id", pid.get<long long>())) {
          out.push_back(without(*p, kProjectLists));
        }
      }
      return list(out);
    }
  }
  return not_found();
}

std::vector<std::string> path_parts(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return out;
}

std::string query_without_paging(const httplib::Request& req) {
  std::string query;
  for (const auto& [key, value] : req.params) {
    if (key == "page" || key == "per_page") continue;
    query += encode(key) + "=" + encode(value) + "&";
  }
  return query;
}

void send_page(const Json& items, bool totals, bool tls, const httplib::Request& req,
               httplib::Response& res) {
  long long per_page = number(param(req, "per_page")).value_or(20);
  if (per_page < 1) per_page = 20;
  per_page = std::min(per_page, 100LL);
  long long page = std::max(1LL, number(param(req, "page")).value_or(1));
  long long total = static_cast<long long>(items.size());
  long long pages = std::max(1LL, (total + per_page - 1) / per_page);
  Json slice = Json::array();
  for (long long i = (page - 1) * per_page; i < std::min(total, page * per_page); ++i) {
    slice.push_back(items[static_cast<std::size_t>(i)]);
  }
  bool more = page * per_page < total;
  res.set_header("x-page", std::to_string(page));
  res.set_header("x-per-page", std::to_string(per_page));
  res.set_header("x-next-page", more ? std::to_string(page + 1) : "");
  res.set_header("x-prev-page", page > 1 ? std::to_string(page - 1) : "");
  std::string self = std::string(tls ? "https://" : "http://") + req.get_header_value("Host") +
                     req.path + "?" + query_without_paging(req);
  auto link = [&](long long n, const char* rel) {
    return "<" + self + "page=" + std::to_string(n) + "&per_page=" + std::to_string(per_page) +
           ">; rel=\"" + rel + "\"";
  };
  std::string links;
  if (page > 1) links += link(page - 1, "prev") + ", ";
  if (more) links += link(page + 1, "next") + ", ";
  links += link(1, "first");
  if (totals && total <= 10000) {
    links += ", " + link(pages, "last");
    res.set_header("x-total", std::to_string(total));
    res.set_header("x-total-pages", std::to_string(pages));
  }
  res.set_header("link", links);
  res.set_content(slice.dump(), "application/json");
}

bool is_public_listing(const std::vector<std::string>& parts) {
  return parts.size() == 1 && (parts[0] == "projects" || parts[0] == "groups");
}

std::string status_text(int status) {
  switch (status) {
    case 401: return "401 Unauthorized";
    case 403: return "403 Forbidden";
    case 404: return "404 Not found";
    case 429: return "429 Too Many Requests";
    case 500: return "500 Internal Server Error";
    case 502: return "502 Bad Gateway";
    case 503: return "503 Service Unavailable";
    case 504: return "504 Gateway Timeout";
    default: return std::to_string(status);
  }
}

}  // namespace

TlsFiles make_test_certificates(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  TlsFiles files{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  const std::string ca_key = (dir / "ca.key").string();
  const std::string csr = (dir / "server.csr").string();
  const std::string ext = (dir / "server.ext").string();
  {
    std::ofstream out(ext);
    out << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
           "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
           "extendedKeyUsage=serverAuth\n";
  }
  PosixProcessRunner runner;
  auto run = [&](std::vector<std::string> argv) {
    auto result = runner.run({.argv = std::move(argv), .capture_stderr = true});
    if (result.exit_code != 0) throw std::runtime_error("openssl failed: " + result.err);
  };
  run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out",
       files.ca_cert.string(), "-days", "2", "-subj", "/CN=Quarvex Test CA " + dir.filename().string()});
  run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", files.server_key.string(),
       "-out", csr, "-subj", "/CN=127.0.0.1"});
  run({"openssl", "x509", "-req", "-in", csr, "-CA", files.ca_cert.string(), "-CAkey", ca_key,
       "-CAcreateserial", "-out", files.server_cert.string(), "-days", "2", "-extfile", ext});
  return files;
}

FakeGitLab::FakeGitLab(Json dataset, Options options)
    : dataset_(std::make_shared<const Json>(std::move(dataset))), tls_(options.tls.has_value()) {
  if (options.tls) {
    server_ = std::make_unique<httplib::SSLServer>(options.tls->server_cert.c_str(),
                                                   options.tls->server_key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw std::runtime_error("fake GitLab: server cannot start");
  // One client connection must carry a whole run, as it does against a real server.
  server_->set_keep_alive_max_count(1000000);
  server_->set_keep_alive_timeout(5);
  server_->set_tcp_nodelay(true);
  // A kept-alive connection holds a worker, so there are more workers than a client's connections.
  server_->new_task_queue = [] { return new httplib::ThreadPool(40); };
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake GitLab: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

FakeGitLab::~FakeGitLab() { stop(); }

void FakeGitLab::stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeGitLab::base_url() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

void FakeGitLab::set_dataset(Json dataset) {
  std::lock_guard lock(mutex_);
  dataset_ = std::make_shared<const Json>(std::move(dataset));
}

void FakeGitLab::add_fault(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back({std::move(fault)});
}

std::vector<LoggedRequest> FakeGitLab::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> FakeGitLab::targets() const {
  std::vector<std::string> out;
  for (const auto& entry : requests()) out.push_back(entry.target);
  return out;
}

std::size_t FakeGitLab::connection_count() const {
  std::set<int> connections;
  for (const auto& entry : requests()) connections.insert(entry.connection);
  return connections.size();
}

std::size_t FakeGitLab::most_at_once() const {
  std::lock_guard lock(mutex_);
  return most_at_once_;
}

void FakeGitLab::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
  most_at_once_ = at_once_;
}

void FakeGitLab::set_answer_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  answer_delay_ = delay;
}

std::optional<Fault> FakeGitLab::take_fault(const std::string& target) {
  std::lock_guard lock(mutex_);
  for (auto& armed : faults_) {
    Fault& fault = armed.fault;
    if (fault.times == 0 || !std::regex_search(target, std::regex(fault.pattern))) continue;
    if (++armed.seen % std::max(1, fault.every) != 0) continue;
    if (fault.times > 0) --fault.times;
    return fault;
  }
  return std::nullopt;
}

void FakeGitLab::change_answer(const Fault& fault, httplib::Response& res) {
  for (const std::string& name : fault.drop_headers) res.headers.erase(name);
  for (const auto& [name, value] : fault.add_headers) res.set_header(name, value);
  if (fault.cut_body) res.body.resize(std::min(res.body.size(), *fault.cut_body));
  if (fault.reset_after) {
    // Announces the whole body, sends the first bytes, then gives up: the client sees the
    // connection end in the middle of the answer.
    auto body = std::make_shared<std::string>(std::move(res.body));
    std::size_t sent = std::min(body->size(), *fault.reset_after);
    std::string type = res.get_header_value("Content-Type");
    res.body.clear();
    res.set_content_provider(
        body->size(), type,
        [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= sent) return false;
          sink.write(body->data() + offset, sent - offset);
          return true;
        });
  }
}

void FakeGitLab::handle(const httplib::Request& req, httplib::Response& res) {
  LoggedRequest entry{req.target, req.path, req.get_header_value("Private-Token"),
                      req.remote_port, std::chrono::steady_clock::now()};
  std::shared_ptr<const Json> snapshot;
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard lock(mutex_);
    log_.push_back(entry);
    snapshot = dataset_;
    delay = answer_delay_;
    most_at_once_ = std::max(most_at_once_, ++at_once_);
  }
  struct Leaving {
    FakeGitLab& server;
    ~Leaving() {
      std::lock_guard lock(server.mutex_);
      --server.at_once_;
    }
  } leaving{*this};
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  std::optional<Fault> fault = take_fault(req.target);
  if (fault && fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
  if (fault && !fault->keep_answer) {
    if (fault->retry_after) res.set_header("Retry-After", std::to_string(*fault->retry_after));
    res.status = fault->status;
    res.set_content(fault->body ? *fault->body : Json{{"message", status_text(fault->status)}}.dump(),
                    "application/json");
  } else {
    answer_normally(*snapshot, entry.private_token, req, res);
  }
  if (fault) change_answer(*fault, res);
}

void FakeGitLab::answer_normally(const Json& dataset, const std::string& private_token,
                                 const httplib::Request& req, httplib::Response& res) const {
  std::vector<std::string> parts = path_parts(req.path);
  if (parts.size() < 2 || parts[0] != "api" || parts[1] != "v4") {
    res.status = 404;
    res.set_content(R"({"error":"404 Not Found"})", "application/json");
    return;
  }
  parts.erase(parts.begin(), parts.begin() + 2);
  const std::string expected = dataset.value("token", std::string());
  bool allowed = private_token == expected || (private_token.empty() && is_public_listing(parts));
  if (!allowed) {
    res.status = 401;
    res.set_content(R"({"message":"401 Unauthorized"})", "application/json");
    return;
  }
  Answer answer = route(dataset, parts, req);
  res.status = answer.status;
  if (answer.paged && answer.status == 200) {
    send_page(answer.body, answer.totals, tls_, req, res);
  } else {
    res.set_content(answer.body.dump(), "application/json");
  }
}

}  // namespace quarvex::test_support
