#pragma once
#include <exception>
#include <string>

namespace quarvex::test_support {

// The message of what `call` throws, or "(no error)".
template <typename F>
std::string error_of(F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace quarvex::test_support
