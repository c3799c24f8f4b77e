#pragma once
// The processes of a process group that are still alive (zombies left out: they run nothing),
// read from /proc, so a test can tell that a stopped child took its own children along.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quarvex::test_support {

inline std::vector<int> live_processes_in_group(int group) {
  std::vector<int> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream rest(stat.substr(name_end + 1));
    char state = 0;
    int parent = 0;
    int process_group = 0;
    rest >> state >> parent >> process_group;
    if (process_group == group && state != 'Z' && state != 'X') found.push_back(std::stoi(name));
  }
  return found;
}

// Killed processes vanish a moment after the signal; waits up to `limit` for the group to empty.
inline bool group_ends_within(int group, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!live_processes_in_group(group).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits up to `limit` for `file` to exist (a child that says it has started).
inline bool file_appears_within(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace quarvex::test_support
