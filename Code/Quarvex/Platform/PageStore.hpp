#pragma once
// What the page keeps across reloads (its last results, chosen ids, time boxes, recent servers),
// by name, as JSON. The browser's own storage belongs to http://127.0.0.1:PORT: it outlives
// Quarvex and is open to the next program on that port, so the page keeps it here instead, one
// file per name in a folder only the user can enter. Without a folder it is kept in memory.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

class PageStore {
 public:
  explicit PageStore(std::optional<std::filesystem::path> folder = std::nullopt);

  // Lower-case letters, digits and '-', 1 to 64 of them.
  static bool valid_name(const std::string& name);
  // Every kept value by its name; a damaged file is left out.
  Json all();
  // Where a write stands among one page load's writes: the load's own id and a count rising with
  // each of its writes.
  struct WriteOrder {
    std::string page_load;
    std::uint64_t count = 0;
  };
  // Throws QuarvexError when the value cannot be written. A write of the same page load as the
  // last kept for its name, but counted before it, came late over another connection and is left
  // out (false); a write of another load (a reload) is kept.
  bool put(const std::string& name, const Json& value, const std::optional<WriteOrder>& order = std::nullopt);

 private:
  void load();

  std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
  std::optional<Json> entries_;
  std::map<std::string, WriteOrder> orders_;
};

}  // namespace quarvex
