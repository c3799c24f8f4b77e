#pragma once
// A test in a fresh working folder with a fake GitLab, its token stored for the client.
#include <filesystem>
#include <fstream>
#include <string>

#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Platform/Platform.hpp"
#include "support/FakeGitLab.hpp"
#include "support/TempDir.hpp"

namespace quarvex::test_support {

class ConnectedFake {
 public:
  ConnectedFake(Json dataset, const std::string& token) : server_(std::move(dataset)) {
    write_tokens(Json::array({{{"url", server_.base_url()}, {"token", token}}}));
  }
  ~ConnectedFake() {
    platform().http.reset();  // closes kept-alive connections before the server stops
  }
  ConnectedFake(const ConnectedFake&) = delete;
  ConnectedFake& operator=(const ConnectedFake&) = delete;

  void write_tokens(const Json& entries) const { std::ofstream(dir_ / "token_info.json") << entries.dump(); }
  // Points the client at the fake.
  void connect() const { ApiConnectionService::get_instance().set_gitlab_url(server_.base_url()); }

 protected:
  TempDir dir_{TempDir::Enter::yes};
  FakeGitLab server_;
};

}  // namespace quarvex::test_support
