#include "Quarvex/ConnectionServices/ScriptMode.hpp"

#include <string>

#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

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
      Json call = parse_json_input(line, name);
      if (!call.is_array() || call.empty() || !call[0].is_string()) {
        throw CommandError(name + " is not a JSON array [\"commandName\", arg1, ...]: " + utf8::cut(line));
      }
      const std::string& command = call[0].get_ref<const std::string&>();
      name = utf8::cut(command);
      Json args = Json::array();
      for (std::size_t i = 1; i < call.size(); ++i) args.push_back(call[i]);
      registry.call(command, args, sink);
    } catch (const JsonInputError& e) {
      err << "error: " << name << ": " << e.what() << ": " << utf8::cut(line) << std::endl;
      return 1;
    } catch (const std::exception& e) {
      err << "error: " << name << ": " << e.what() << std::endl;
      return 1;
    }
  }
  return 0;
}

}  // namespace quarvex
