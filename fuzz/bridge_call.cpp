// A page's call of any bytes against the real argument readers: answered with a CommandError or
// accepted, never anything else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quarvex/ConnectionServices/CommandRegistry.hpp"
#include "Quarvex/Platform/WebBridge.hpp"
#include "Quarvex/Utils/Errors.hpp"

using namespace quarvex;

namespace {

struct NoCallbacks : CallbackSink {
  void callback(const std::string&, const Json&) override {}
};

const CommandRegistry& registry() {
  static const CommandRegistry commands = [] {
    CommandRegistry r;
    r.add("get_project_info", 1, [](const Json& args, CallbackSink&) { id_argument(args[0], "id"); });
    r.add("analyse", 3, [](const Json& args, CallbackSink&) {
      text_argument(args[0], "path");
      times_argument(args[1], "times");
      project_infos_argument(args[2], "projects");
    });
    r.add("no_arguments", 0, [](const Json&, CallbackSink&) {});
    return r;
  }();
  return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  try {
    BridgeCall call = parse_bridge_call(body, registry());
    NoCallbacks callbacks;
    registry().call(call.command, call.args, callbacks);
  } catch (const CommandError&) {
  }
  return 0;
}
