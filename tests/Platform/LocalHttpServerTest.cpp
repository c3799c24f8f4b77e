#include "Quarvex/Platform/LocalHttpServer.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/DrippingClients.hpp"

namespace quarvex {
namespace {

using namespace std::chrono_literals;

// The sample GitLab of demo mode runs on this: clients that never end their request head must not
// hold the threads its own requests need.
TEST(LocalHttpServer, ClientsDrippingTheirHeadsLeaveTheOthersServedAndAreCut) {
  LocalHttpServer server([](const ServedRequest& request) {
    return ServedAnswer{.body = "{\"path\": \"" + request.path + "\"}"};
  });
  test_support::DrippingClients slow(server.port(), 120, 500ms);
  ASSERT_EQ(slow.connected(), 120u);
  std::this_thread::sleep_for(300ms);

  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(4, 0);  // below the heads' deadline: served beside them, not after
  client.set_keep_alive(true);
  for (int i = 0; i < 3; ++i) {
    auto res = client.Get("/api/v4/projects");
    ASSERT_TRUE(res) << "request " << i << " waited behind the slow clients";
    EXPECT_EQ(res->body, "{\"path\": \"/api/v4/projects\"}");
  }
  for (int i = 0; i < 100 && slow.cut() < slow.connected(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(slow.cut(), 120u);
}

}  // namespace
}  // namespace quarvex
