// Every test process gets a fresh cache folder, so gitinspector's blame cache never reaches the
// real home and no test sees another's entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/TempDir.hpp"

namespace quarvex::test_support {
namespace {

class CacheHome : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<TempDir>();
    setenv("XDG_CACHE_HOME", folder_->path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<TempDir> folder_;
};

[[maybe_unused]] const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new CacheHome);

}  // namespace
}  // namespace quarvex::test_support
