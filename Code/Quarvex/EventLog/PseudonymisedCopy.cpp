#include "Quarvex/EventLog/PseudonymisedCopy.hpp"

#include <algorithm>

#include "Quarvex/EventLog/csvCreator.hpp"
#include "Quarvex/EventLog/xesCreator.hpp"
#include "Quarvex/Utils/AtomicFile.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/NestedObjectJsonConverter.hpp"
#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
  std::optional<std::string> text = read_whole_file(file);
  if (!text) throw QuarvexError("Cannot read " + file.string());
  return std::move(*text);
}

// The five entities and numeric character references; anything else is kept as written.
std::string xml_unescaped(std::string_view text) {
  static constexpr std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : entities) {
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    if (text.substr(i, 2) == "&#" && text.find(';', i) != std::string_view::npos) {
      const std::size_t end = text.find(';', i);
      const bool hex = text.substr(i, 3) == "&#x";
      const std::string digits(text.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2)));
      const unsigned long code = std::stoul(digits.empty() ? "0" : digits, nullptr, hex ? 16 : 10);
      if (code < 0x80) {
        out += static_cast<char>(code);
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::vector<fs::path> sibling_logs(const fs::path& event_logs, const std::string& base) {
  std::vector<fs::path> found;
  for (const auto& folder : fs::directory_iterator(event_logs)) {
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory() || name == "json" || name == "csv" || name == "xes") continue;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      const std::string file_name = file.path().filename().string();
      const bool json = file.path().extension() == ".json" || file.path().extension() == ".jsonocel";
      if (file.is_regular_file() && json && file_name.starts_with(base + ".")) found.push_back(file.path());
    }
  }
  return found;
}

}  // namespace

std::string pseudonymised_csv_log(std::string_view text, const Pseudonyms& names) {
  const std::size_t header_end = text.find("\r\n");
  if (header_end == std::string_view::npos) return std::string(text);
  std::vector<ActivityRow> rows = CsvCreator::rows_of_lines(text.substr(header_end + 2));
  for (ActivityRow& row : rows) {
    row.activity = names.text(row.activity);
    row.actor = names.person(row.actor);
  }
  return std::string(text.substr(0, header_end + 2)) + CsvCreator::csv_lines(rows);
}

// Every attribute value, as `Pseudonyms::text` changes it; the rest of the document as it was.
std::string pseudonymised_xes_log(std::string_view text, const Pseudonyms& names) {
  static constexpr std::string_view opening = " value=\"";
  std::string out;
  std::size_t pos = 0;
  for (std::size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, pos)) {
    const std::size_t start = at + opening.size();
    const std::size_t end = text.find('"', start);
    if (end == std::string_view::npos) break;
    out.append(text.substr(pos, start - pos));
    const std::string value = xml_unescaped(text.substr(start, end - start));
    const std::string changed = names.text(value);
    out += changed == value ? std::string(text.substr(start, end - start)) : XesCreator::attribute_text(changed);
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<fs::path> write_pseudonymised_copy(const fs::path& event_logs, const fs::path& target,
                                               const std::string& key) {
  std::vector<fs::path> written;
  auto write = [&](const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    write_file_atomically(file, content);
    written.push_back(file);
  };
  if (!fs::is_directory(event_logs / "json")) return written;
  std::vector<fs::path> json_logs;
  for (const auto& entry : fs::directory_iterator(event_logs / "json")) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") json_logs.push_back(entry.path());
  }
  std::sort(json_logs.begin(), json_logs.end());
  for (const fs::path& json_log : json_logs) {
    const std::string base = json_log.stem().string();
    const Json log = parse_json_input(read_text(json_log), "Event log " + json_log.string());
    Pseudonyms names(key);
    names.learn_people(log);
    write(target / "json" / json_log.filename(), NestedObjectJsonConverter::to_json(names.json(log)));
    if (const fs::path csv = event_logs / "csv" / (base + ".csv"); fs::is_regular_file(csv)) {
      write(target / "csv" / csv.filename(), pseudonymised_csv_log(read_text(csv), names));
    }
    if (const fs::path xes = event_logs / "xes" / (base + ".xes"); fs::is_regular_file(xes)) {
      write(target / "xes" / xes.filename(), pseudonymised_xes_log(read_text(xes), names));
    }
    for (const fs::path& other : sibling_logs(event_logs, base)) {
      const Json value = parse_json_input(read_text(other), "Event log " + other.string());
      write(target / other.parent_path().filename() / other.filename(),
            NestedObjectJsonConverter::to_json(names.json(value)));
    }
  }
  return written;
}

}  // namespace quarvex
