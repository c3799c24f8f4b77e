#pragma once
// A fake GitLab REST v4 server on 127.0.0.1 for tests, benchmarks and the `fake_gitlab` tool.
//
// It answers as the sample server does (Quarvex/SampleServer/GitLabAnswers.hpp: the dataset's
// shape, paging, search, tokens) and adds what tests need: faults, delays and the request log.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Quarvex/Platform/LocalHttpServer.hpp"
#include "Quarvex/Utils/Json.hpp"

namespace quarvex::test_support {

// Files of a throw-away certificate authority and a server certificate for 127.0.0.1/localhost.
struct TlsFiles {
  std::filesystem::path ca_cert;
  std::filesystem::path server_cert;
  std::filesystem::path server_key;
};

// Generates the files into `dir` with the openssl program. Throws when that fails.
TlsFiles make_test_certificates(const std::filesystem::path& dir);

// Changes the answer of requests whose path and query (as received) match `pattern` (ECMAScript
// regex, searched), for the next `times` of them (-1: all). With `every` N, only each N-th
// matching request is hit (a steady share of transient failures).
struct Fault {
  std::string pattern;
  int status = 503;
  std::optional<int> retry_after;      // seconds, sent as Retry-After
  std::optional<std::string> body;     // default: {"message": "<status>"}
  std::chrono::milliseconds delay{0};  // before answering
  int times = 1;
  int every = 1;
  // The normal answer is sent, changed only by the members below (status and body unused).
  bool keep_answer = false;
  std::vector<std::string> drop_headers;  // names in lower case
  std::vector<std::pair<std::string, std::string>> add_headers;
  std::optional<std::size_t> cut_body;     // the body ends after this many bytes, length to match
  std::optional<std::size_t> reset_after;  // this many bytes of the announced body, then the
                                           // connection is dropped
};

struct LoggedRequest {
  std::string target;                        // path and query exactly as received
  std::string path;                          // decoded path
  std::string private_token;                 // empty when sent empty or not sent (empty headers are dropped)
  int connection = 0;                        // the client's port: one value per TCP connection
  std::chrono::steady_clock::time_point at;  // when it arrived
};

class FakeGitLab {
 public:
  struct Options {
    std::optional<TlsFiles> tls;  // serve HTTPS with these files
  };

  // Binds a free port on 127.0.0.1 and serves until destroyed.
  explicit FakeGitLab(Json dataset, Options options = {});
  ~FakeGitLab();
  FakeGitLab(const FakeGitLab&) = delete;
  FakeGitLab& operator=(const FakeGitLab&) = delete;

  int port() const { return server_->port(); }
  // "http://127.0.0.1:PORT/" (https for TLS): a server base URL as token_info.json spells it.
  std::string base_url() const;

  void set_dataset(Json dataset);
  void add_fault(Fault fault);
  void clear_faults();  // every fault armed so far, used up or not

  std::vector<LoggedRequest> requests() const;
  std::vector<std::string> targets() const;  // the `target` of every request, in order
  std::size_t connection_count() const;      // distinct connections seen
  // The most requests that were being answered at the same moment since the last clear_log.
  std::size_t most_at_once() const;
  // The time spent answering (from a request's arrival to its answer), summed over all requests
  // since the last clear_log: a far server's own share of a client's wall time.
  std::chrono::steady_clock::duration handling_time() const;
  void clear_log();
  // Every answer waits this long from then on (a far server); 0 by default.
  void set_answer_delay(std::chrono::milliseconds delay);

  void stop();

 private:
  ServedAnswer handle(const ServedRequest& req);
  std::optional<Fault> take_fault(const std::string& target);
  static void change_answer(const Fault& fault, ServedAnswer& answer);

  std::shared_ptr<const Json> dataset_;  // replaced whole, so a request reads one snapshot
  struct ArmedFault {
    Fault fault;
    int seen = 0;
  };
  std::vector<ArmedFault> faults_;
  std::vector<LoggedRequest> log_;
  std::chrono::milliseconds answer_delay_{0};
  std::size_t at_once_ = 0;
  std::size_t most_at_once_ = 0;
  std::chrono::steady_clock::duration handling_time_{0};
  mutable std::mutex mutex_;
  std::unique_ptr<LocalHttpServer> server_;
};

}  // namespace quarvex::test_support
