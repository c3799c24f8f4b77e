#pragma once
// A fresh folder for one test, removed again at the end. With Enter::yes it also becomes the
// working directory until the end (tests run one per process, so that is safe).
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace quarvex::test_support {

class TempDir {
 public:
  enum class Enter { no, yes };

  explicit TempDir(Enter enter = Enter::no) {
    std::mt19937_64 random{std::random_device{}()};
    do {
      path_ = std::filesystem::temp_directory_path() / ("quarvex-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    if (enter == Enter::yes) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The whole content of a file, byte for byte.
std::string read_file(const std::filesystem::path& path);

}  // namespace quarvex::test_support
