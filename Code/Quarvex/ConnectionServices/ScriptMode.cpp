#include "Quarvex/ConnectionServices/ScriptMode.hpp"

#include <string>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

class LineCallbackSink : public CallbackSink {
 public:
  explicit LineCallbackSink(std::ostream& out) : out_(out) {}
  void callback(const std::string& name, const Json& args) override {
    Json line = Json::array({name});
    for (const auto& arg : args) line.push_back(arg);
    out_ << line.dump() << std::endl;
  }

 private:
  std::ostream& out_;
};

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

int run_script(const CommandRegistry& registry, std::istream& in, std::ostream& out, std::ostream& err) {
  LineCallbackSink sink(out);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (blank(line)) continue;
    std::string name = "line " + std::to_string(line_number);
    try {
      Json call = Json::parse(line);
      if (!call.is_array() || call.empty() || !call[0].is_string()) {
        throw CommandError("line " + std::to_string(line_number) +
                           " is not a JSON array [\"commandName\", arg1, ...]: " + line);
      }
      name = call[0].get<std::string>();
      Json args = Json::array();
      for (std::size_t i = 1; i < call.size(); ++i) args.push_back(call[i]);
      registry.call(name, args, sink);
    } catch (const Json::parse_error& e) {
      err << "error: " << name << ": not JSON: " << line << " (" << e.what() << ")" << std::endl;
      return 1;
    } catch (const std::exception& e) {
      err << "error: " << name << ": " << e.what() << std::endl;
      return 1;
    }
  }
  return 0;
}

}  // namespace quarvex
