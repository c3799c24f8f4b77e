#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <random>
#include <thread>
#include <variant>

#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"
#include "support/ErrorText.hpp"
#include "support/FakeGitLab.hpp"

namespace quarvex {
namespace {

using std::chrono::milliseconds;
using test_support::FakeGitLab;

Json tiny_dataset() { return {{"token", "tok"}, {"projects", {{{"id", 7}, {"name", "alpha"}}}}}; }

Headers with_token(const std::string& token) {
  return {{"Private-Token", token}, {"Content-Type", "application/json"}};
}

// Plays back answers (or transport failures) in order and records the requests.
struct ScriptedHttp : HttpClient {
  using Step = std::variant<HttpResponse, HttpTransportError>;
  std::deque<Step> steps;
  int calls = 0;
  HttpResponse get(const std::string&, const Headers&) override {
    ++calls;
    Step step = steps.front();
    if (steps.size() > 1) steps.pop_front();
    if (auto* error = std::get_if<HttpTransportError>(&step)) throw *error;
    return std::get<HttpResponse>(step);
  }
};

HttpResponse answer(long status, Headers headers = {}) { return {status, "{}", std::move(headers)}; }

struct Recorder {
  std::vector<long long> sleeps;  // milliseconds
  std::chrono::system_clock::time_point now{std::chrono::seconds(1'700'000'000)};
  RetryingHttpClient::Sleep sleep() {
    return [this](milliseconds pause) {
      sleeps.push_back(pause.count());
      now += pause;
    };
  }
  RetryingHttpClient::Now clock() {
    return [this] { return now; };
  }
};

TEST(RetryingHttpClient, RetriesPassingFailuresWithBoundedBackOff) {
  HttpTransportError refused("request to http://x/ failed: refused", true);
  HttpTransportError untrusted("request to https://x/ failed: certificate", false);
  struct Case {
    const char* name;
    std::vector<ScriptedHttp::Step> steps;
    long expected_status;  // 0: the last failure is thrown
    int expected_calls;
    std::vector<long long> expected_sleeps;
  };
  const std::vector<Case> cases = {
      {"429 honours Retry-After", {answer(429, {{"retry-after", "3"}}), answer(200)}, 200, 2, {3000}},
      {"Retry-After is capped", {answer(429, {{"Retry-After", "99999"}}), answer(200)}, 200, 2, {120000}},
      {"Retry-After as a date backs off",
       {answer(503, {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}), answer(200)},
       200,
       2,
       {500}},
      {"502 and 503 then success", {answer(502), answer(503), answer(200)}, 200, 3, {500, 1000}},
      {"504 forever is bounded", {answer(504)}, 504, 5, {500, 1000, 2000, 4000}},
      {"other errors are answers", {answer(500), answer(200)}, 500, 1, {}},
      {"401 is an answer", {answer(401)}, 401, 1, {}},
      {"refused connection retried", {refused, answer(200)}, 200, 2, {500}},
      {"refused connection bounded", {refused}, 0, 5, {500, 1000, 2000, 4000}},
      {"untrusted certificate not retried", {untrusted}, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto inner = std::make_shared<ScriptedHttp>();
    inner->steps.assign(c.steps.begin(), c.steps.end());
    Recorder recorder;
    RetryingHttpClient client(inner, {}, recorder.sleep(), recorder.clock());
    if (c.expected_status == 0) {
      EXPECT_THROW(client.get("http://x/", {}), HttpTransportError);
    } else {
      EXPECT_EQ(client.get("http://x/", {}).status, c.expected_status);
    }
    EXPECT_EQ(inner->calls, c.expected_calls);
    EXPECT_EQ(recorder.sleeps, c.expected_sleeps);
  }
}

TEST(RetryingHttpClient, PacesRequestsByTheLimitAndTheServersRateLimitWindow) {
  auto inner = std::make_shared<ScriptedHttp>();
  Recorder recorder;
  RetryPolicy policy;
  policy.max_requests_per_minute = 30;
  RetryingHttpClient limited(inner, policy, recorder.sleep(), recorder.clock());
  inner->steps = {answer(200)};
  limited.get("http://x/", {});
  limited.get("http://x/", {});
  EXPECT_EQ(recorder.sleeps, (std::vector<long long>{2000}));

  // Few requests left in the window: wait for its reset before the next one, never too long.
  Recorder window;
  auto reset_in = [&](int s) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(window.now.time_since_epoch()).count() + s);
  };
  RetryingHttpClient paced(inner, {}, window.sleep(), window.clock());
  inner->steps = {answer(200, {{"RateLimit-Remaining", "3"}, {"RateLimit-Reset", reset_in(7)}}),
                  answer(200, {{"RateLimit-Remaining", "1"}, {"RateLimit-Reset", reset_in(5000)}}),
                  answer(200, {{"RateLimit-Remaining", "500"}, {"RateLimit-Reset", reset_in(9)}}), answer(200)};
  for (int i = 0; i < 4; ++i) paced.get("http://x/", {});
  EXPECT_EQ(window.sleeps, (std::vector<long long>{7000, 60000}));
}

// A server's long Retry-After is not slept out once the user stopped the run.
TEST(RetryingHttpClient, AStopEndsARetryPauseAtOnceAndSendsNoFurtherAttempt) {
  struct AskedForAPause : HttpClient {
    std::promise<void> asked;
    std::atomic<int> calls{0};
    HttpResponse get(const std::string&, const Headers&) override {
      if (calls++ == 0) asked.set_value();
      return answer(429, {{"Retry-After", "100"}});
    }
  };
  auto inner = std::make_shared<AskedForAPause>();
  StopSignal stop;
  StopSignal::Running running(stop, "start_mining_project");
  RetryingHttpClient client(inner, {}, stop);
  auto started = std::chrono::steady_clock::now();
  auto request = std::async(std::launch::async, [&] { client.get("http://x/", {}); });
  inner->asked.get_future().wait();
  std::this_thread::sleep_for(milliseconds(50));
  stop.request();
  EXPECT_THROW(request.get(), WorkStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
  EXPECT_EQ(inner->calls, 1);
}

TEST(RetryPolicy, TheRequestLimitComesFromTheEnvironment) {
  unsetenv("QUARVEX_MAX_REQUESTS_PER_MINUTE");
  EXPECT_EQ(RetryPolicy::from_environment().max_requests_per_minute, 0);  // no limit
  const std::pair<const char*, int> cases[] = {{"120", 120}, {"", 0}, {"-5", 0}, {"many", 0}};
  for (const auto& [text, limit] : cases) {
    setenv("QUARVEX_MAX_REQUESTS_PER_MINUTE", text, 1);
    EXPECT_EQ(RetryPolicy::from_environment().max_requests_per_minute, limit) << text;
  }
}

TEST(CurlHttpClient, SendsTheHeadersAndKeepsOneConnection) {
  FakeGitLab server(tiny_dataset());
  CurlHttpClient client;
  for (int i = 0; i < 30; ++i) {
    auto response = client.get(server.base_url() + "api/v4/projects/7", with_token("tok"));
    ASSERT_EQ(response.status, 200);
  }
  auto listing = client.get(server.base_url() + "api/v4/projects?per_page=1", with_token(""));
  EXPECT_EQ(Json::parse(listing.body)[0]["name"], "alpha");
  ASSERT_NE(listing.header("X-Total"), nullptr);  // sent as x-total
  EXPECT_EQ(*listing.header("X-Total"), "1");
  auto log = server.requests();
  ASSERT_EQ(log.size(), 31u);
  EXPECT_EQ(log[0].private_token, "tok");
  EXPECT_EQ(log.back().private_token, "");
  EXPECT_EQ(server.connection_count(), 1u);
}

std::string gzip(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);  // 16: gzip wrapper
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Serves fixed bodies on 127.0.0.1 from start() until destroyed.
class BodyServer {
 public:
  ~BodyServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");  // listening from here on
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void serve(const std::string& path, std::string body, bool gzipped = false) {
    server_.Get(path, [body = std::move(body), gzipped](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/json");
      if (gzipped) res.set_header("Content-Encoding", "gzip");
    });
  }
  // Answers with the value of the request's header `name`.
  void serve_request_header(const std::string& path, const std::string& name) {
    server_.Get(path, [name](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value(name), "text/plain");
    });
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(CurlHttpClient, AnswersAreBoundedAfterDecodingAndRefusedByName) {
  constexpr std::size_t kLimit = 1 << 20;
  BodyServer server;
  const std::string fits(kLimit, 'a');
  server.serve("/fits", fits);
  server.serve("/fits-gzip", gzip(fits), true);
  server.serve("/long", std::string(kLimit + 1, 'b'));
  server.serve("/bomb", gzip(std::string(std::size_t{32} << 20, '0')), true);  // 32 MB from 32 kB
  server.start();
  CurlHttpClient client(CurlOptions{.max_answer_bytes = kLimit});
  EXPECT_EQ(client.get(server.url("/fits"), with_token("s3cret")).body, fits);
  EXPECT_EQ(client.get(server.url("/fits-gzip"), with_token("s3cret")).body, fits);
  for (const char* path : {"/long", "/bomb"}) {
    try {
      client.get(server.url(path) + "?page=2", with_token("s3cret"));
      ADD_FAILURE() << path << " was accepted";
    } catch (const HttpTransportError& error) {
      EXPECT_EQ(std::string(error.what()), "the answer of " + server.url(path) +
                                               "?page=2 is larger than 1048576 bytes (the bound "
                                               "QUARVEX_MAX_ANSWER_BYTES sets); it was refused");
      EXPECT_FALSE(error.retryable()) << path;
    }
  }
  // The client goes on working after a refusal.
  EXPECT_EQ(client.get(server.url("/fits"), with_token("s3cret")).body.size(), kLimit);
}

// A server that may choose brotli compresses each answer at its slowest setting, which costs it
// more than the answer's transfer saves; gzip is cheap on both ends.
TEST(CurlHttpClient, AsksForGzipAnswersOnly) {
  BodyServer server;
  server.serve_request_header("/encoding", "Accept-Encoding");
  server.start();
  CurlHttpClient client;
  EXPECT_EQ(client.get(server.url("/encoding"), with_token("")).body, "gzip");
}

TEST(CurlHttpClient, TheAnswerBoundComesFromTheEnvironment) {
  const std::pair<const char*, std::size_t> cases[] = {{"", std::size_t{64} << 20},
                                                       {"5000000", 5000000},
                                                       {"-1", std::size_t{64} << 20},
                                                       {"0", std::size_t{64} << 20},
                                                       {"12MB", std::size_t{64} << 20}};
  for (const auto& [text, expected] : cases) {
    setenv("QUARVEX_MAX_ANSWER_BYTES", text, 1);
    EXPECT_EQ(max_answer_bytes_from_environment(), expected) << text;
  }
  unsetenv("QUARVEX_MAX_ANSWER_BYTES");
}

TEST(CurlHttpClient, AStopEndsARequestInFlight) {
  FakeGitLab server(tiny_dataset());
  server.add_fault({.pattern = "projects/7", .status = 200, .delay = milliseconds(6000)});
  StopSignal stop;
  StopSignal::Running running(stop, "start_mining_project");
  CurlHttpClient client(CurlOptions{.stop = &stop});
  auto started = std::chrono::steady_clock::now();
  auto request =
      std::async(std::launch::async, [&] { client.get(server.base_url() + "api/v4/projects/7", with_token("tok")); });
  for (int i = 0; i < 500 && server.requests().empty(); ++i) std::this_thread::sleep_for(milliseconds(10));
  stop.request();
  EXPECT_THROW(request.get(), WorkStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(5000));
}

TEST(CurlHttpClient, FailuresNameTheUrlAndAreMarkedForRetry) {
  std::string url;
  {
    FakeGitLab gone(tiny_dataset());
    url = gone.base_url() + "api/v4/projects/7";
  }  // nothing listens on that port any more
  CurlHttpClient client;
  try {
    client.get(url, with_token("s3cret-token"));
    FAIL() << "expected a failure";
  } catch (const HttpTransportError& e) {
    EXPECT_TRUE(e.retryable());
    EXPECT_NE(std::string(e.what()).find(url), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
  }

  FakeGitLab slow(tiny_dataset());
  slow.add_fault({.pattern = "projects/7", .status = 200, .delay = milliseconds(1500)});
  CurlHttpClient impatient(CurlOptions{.total = std::chrono::seconds(1)});
  try {
    impatient.get(slow.base_url() + "api/v4/projects/7", with_token("tok"));
    FAIL() << "expected a timeout";
  } catch (const HttpTransportError& e) {
    EXPECT_TRUE(e.retryable()) << e.what();
  }
}

class CurlTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quarvex-tls-" + std::to_string(std::random_device{}()));
    tls_ = test_support::make_test_certificates(dir_);
  }
  void TearDown() override {
    unsetenv("QUARVEX_CA_BUNDLE");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  test_support::TlsFiles tls_;
};

TEST_F(CurlTlsTest, RefusesAnUntrustedServerAndTrustsTheExtraBundle) {
  FakeGitLab server(tiny_dataset(), {.tls = tls_});
  const std::string url = server.base_url() + "api/v4/projects/7";
  ASSERT_EQ(url.rfind("https://", 0), 0u);
  {
    CurlHttpClient client;
    try {
      client.get(url, with_token("tok"));
      FAIL() << "an unknown CA must be refused";
    } catch (const HttpTransportError& e) {
      EXPECT_FALSE(e.retryable()) << e.what();
    }
  }
  EXPECT_TRUE(server.requests().empty());

  setenv("QUARVEX_CA_BUNDLE", tls_.ca_cert.c_str(), 1);
  CurlHttpClient trusting;
  auto response = trusting.get(url, with_token("tok"));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(Json::parse(response.body)["name"], "alpha");
}

// The extra bundle adds to the system store instead of replacing it: a server signed by a CA of
// the (stand-in) system folder and one signed by the extra CA are both accepted.
TEST_F(CurlTlsTest, TheExtraBundleKeepsTheSystemStore) {
  auto system_side = test_support::make_test_certificates(dir_ / "system");
  std::filesystem::path store = dir_ / "store";
  std::filesystem::create_directories(store);
  std::filesystem::copy_file(system_side.ca_cert, store / "system-ca.pem");
  PosixProcessRunner runner;
  ASSERT_EQ(runner.run({.argv = {"openssl", "rehash", store.string()}}).exit_code, 0);

  FakeGitLab company(tiny_dataset(), {.tls = tls_});
  FakeGitLab public_server(tiny_dataset(), {.tls = system_side});
  setenv("QUARVEX_CA_BUNDLE", tls_.ca_cert.c_str(), 1);
  CurlHttpClient client(CurlOptions{.system_ca_path = store.string()});
  EXPECT_EQ(client.get(company.base_url() + "api/v4/projects/7", with_token("tok")).status, 200);
  EXPECT_EQ(client.get(public_server.base_url() + "api/v4/projects/7", with_token("tok")).status, 200);
}

}  // namespace
}  // namespace quarvex
