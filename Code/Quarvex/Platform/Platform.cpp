#include "Quarvex/Platform/Platform.hpp"

#include <mutex>

#include "Quarvex/Platform/CurlHttpClient.hpp"
#include "Quarvex/Platform/ProgramFolderDialog.hpp"
#include "Quarvex/Platform/RetryingHttpClient.hpp"

namespace quarvex {

Platform& platform() {
  static Platform instance;
  return instance;
}

HttpClient& http_client() {
  // Mining asks from several threads; the first of them must not build a second client.
  static std::mutex creating;
  std::lock_guard lock(creating);
  auto& p = platform();
  if (!p.http) {
    p.http = std::make_shared<RetryingHttpClient>(std::make_shared<CurlHttpClient>(CurlOptions{.stop = &stop_signal()}),
                                                  RetryPolicy::from_environment(), stop_signal());
  }
  return *p.http;
}

std::unique_ptr<HttpClient> make_check_http_client() {
  const auto limit = platform().check_timeout;
  return std::make_unique<CurlHttpClient>(
      CurlOptions{.connect = limit, .stall = limit, .total = limit, .stop = &stop_signal()});
}

ProcessRunner& process_runner() {
  auto& p = platform();
  if (!p.processes) p.processes = std::make_shared<PosixProcessRunner>(&stop_signal());
  return *p.processes;
}

Clock& clock() {
  auto& p = platform();
  if (!p.clock) p.clock = std::make_shared<SystemClock>();
  return *p.clock;
}

FolderDialog& folder_dialog() {
  auto& p = platform();
  if (!p.folder_dialog) p.folder_dialog = std::make_shared<ProgramFolderDialog>(process_runner());
  return *p.folder_dialog;
}

StopSignal& stop_signal() { return *platform().stop; }

}  // namespace quarvex
