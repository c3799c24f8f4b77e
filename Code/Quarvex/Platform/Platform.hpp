#pragma once
// The outside world in one bundle. main.cpp installs the real implementations; a test may
// install fakes before the first service is built. Singletons take theirs from here.
#include <chrono>
#include <memory>

#include "Quarvex/Platform/Clock.hpp"
#include "Quarvex/Platform/FolderDialog.hpp"
#include "Quarvex/Platform/HttpClient.hpp"
#include "Quarvex/Platform/ProcessRunner.hpp"
#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {

struct Platform {
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<ProcessRunner> processes;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<FolderDialog> folder_dialog;
  // Made at once: the page's cancel reaches it from another thread than the command's.
  std::shared_ptr<StopSignal> stop = std::make_shared<StopSignal>();
  // A check the user waits for (the connection test) gives up on a request after this, and
  // tries once: mining's retries would keep the page waiting for minutes.
  std::chrono::seconds check_timeout{15};
};

// The bundle in force; members not installed are created as the real ones on first use.
Platform& platform();
HttpClient& http_client();
// A client for one check, with check_timeout and no retries; it keeps no connection after it.
std::unique_ptr<HttpClient> make_check_http_client();
ProcessRunner& process_runner();
Clock& clock();
FolderDialog& folder_dialog();
StopSignal& stop_signal();

}  // namespace quarvex
