#include "Quarvex/Platform/PageStore.hpp"

#include <fstream>
#include <set>
#include <sstream>

#include "Quarvex/Platform/StagedFile.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"

namespace quarvex {

namespace fs = std::filesystem;

PageStore::PageStore(std::optional<fs::path> folder) : folder_(std::move(folder)) {}

bool PageStore::valid_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

void PageStore::load() {
  if (entries_) return;
  entries_ = Json::object();
  std::error_code error;
  if (!folder_ || !fs::is_directory(*folder_, error)) return;
  std::set<fs::path> files;  // by name, whatever order the folder lists them in
  for (const auto& entry : fs::directory_iterator(*folder_, error)) {
    const fs::path& file = entry.path();
    if (file.extension() == ".json" && valid_name(file.stem().string()) && entry.is_regular_file(error)) {
      files.insert(file);
    }
  }
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    try {
      (*entries_)[file.stem().string()] = parse_json_input(text.str(), file.string(), JsonErrorDetail::None);
    } catch (const JsonInputError&) {
      // A damaged value is as good as none: the page starts without it.
    }
  }
}

Json PageStore::all() {
  std::lock_guard lock(mutex_);
  load();
  return *entries_;
}

bool PageStore::put(const std::string& name, const Json& value, const std::optional<WriteOrder>& order) {
  if (!valid_name(name)) throw QuarvexError("the page store has no place named " + name);
  std::lock_guard lock(mutex_);
  if (order) {
    const auto last = orders_.find(name);
    if (last != orders_.end() && last->second.page_load == order->page_load && order->count <= last->second.count) {
      return false;
    }
    orders_[name] = *order;
  }
  load();
  (*entries_)[name] = value;
  if (!folder_) return true;
  std::error_code error;
  fs::create_directories(*folder_, error);
  // Other local users must not read what the page kept.
  fs::permissions(*folder_, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) throw QuarvexError("Cannot create folder " + folder_->string() + ": " + error.message());
  StagedFile file(*folder_ / (name + ".json"));
  file.stream() << value.dump(-1, ' ', false, Json::error_handler_t::replace);
  file.finish();
  file.replace_target();
  return true;
}

}  // namespace quarvex
