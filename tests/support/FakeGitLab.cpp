#include "support/FakeGitLab.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/SampleServer/GitLabAnswers.hpp"

namespace quarvex::test_support {
namespace {

std::string status_text(int status) {
  switch (status) {
    case 401:
      return "401 Unauthorized";
    case 403:
      return "403 Forbidden";
    case 404:
      return "404 Not found";
    case 429:
      return "429 Too Many Requests";
    case 500:
      return "500 Internal Server Error";
    case 502:
      return "502 Bad Gateway";
    case 503:
      return "503 Service Unavailable";
    case 504:
      return "504 Gateway Timeout";
    default:
      return std::to_string(status);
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
  run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", files.ca_cert.string(),
       "-days", "2", "-subj", "/CN=Quarvex Test CA " + dir.filename().string()});
  run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", files.server_key.string(), "-out", csr, "-subj",
       "/CN=127.0.0.1"});
  run({"openssl", "x509", "-req", "-in", csr, "-CA", files.ca_cert.string(), "-CAkey", ca_key, "-CAcreateserial",
       "-out", files.server_cert.string(), "-days", "2", "-extfile", ext});
  return files;
}

FakeGitLab::FakeGitLab(Json dataset, Options options) : dataset_(std::make_shared<const Json>(std::move(dataset))) {
  std::optional<LocalHttpServer::Tls> tls;
  if (options.tls) tls = LocalHttpServer::Tls{options.tls->server_cert, options.tls->server_key};
  server_ = std::make_unique<LocalHttpServer>([this](const ServedRequest& req) { return handle(req); }, std::move(tls));
}

FakeGitLab::~FakeGitLab() { stop(); }

void FakeGitLab::stop() {
  if (server_) server_->stop();
}

std::string FakeGitLab::base_url() const { return server_->base_url(); }

void FakeGitLab::set_dataset(Json dataset) {
  std::lock_guard lock(mutex_);
  dataset_ = std::make_shared<const Json>(std::move(dataset));
}

void FakeGitLab::add_fault(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back({std::move(fault)});
}

void FakeGitLab::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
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

std::chrono::steady_clock::duration FakeGitLab::handling_time() const {
  std::lock_guard lock(mutex_);
  return handling_time_;
}

void FakeGitLab::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
  handling_time_ = {};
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

void FakeGitLab::change_answer(const Fault& fault, ServedAnswer& answer) {
  for (const std::string& name : fault.drop_headers) {
    std::erase_if(answer.headers, [&](const auto& header) { return header.first == name; });
  }
  for (const auto& header : fault.add_headers) answer.headers.push_back(header);
  if (fault.cut_body) answer.body.resize(std::min(answer.body.size(), *fault.cut_body));
  if (fault.reset_after) answer.drop_after = fault.reset_after;
}

ServedAnswer FakeGitLab::handle(const ServedRequest& req) {
  LoggedRequest entry{req.target, req.path, req.private_token, req.remote_port, std::chrono::steady_clock::now()};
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
    std::chrono::steady_clock::time_point arrived;
    ~Leaving() {
      std::lock_guard lock(server.mutex_);
      --server.at_once_;
      server.handling_time_ += std::chrono::steady_clock::now() - arrived;
    }
  } leaving{*this, entry.at};
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  std::optional<Fault> fault = take_fault(req.target);
  if (fault && fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
  ServedAnswer answer;
  if (fault && !fault->keep_answer) {
    if (fault->retry_after) answer.headers.emplace_back("Retry-After", std::to_string(*fault->retry_after));
    answer.status = fault->status;
    answer.body = fault->body ? *fault->body : Json{{"message", status_text(fault->status)}}.dump();
  } else {
    answer = gitlab_answer(*snapshot, req);
  }
  if (fault) change_answer(*fault, answer);
  return answer;
}

}  // namespace quarvex::test_support
