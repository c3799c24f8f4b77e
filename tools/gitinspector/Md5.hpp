#pragma once
#include <string>
#include <string_view>

namespace gitinspector {

// Lower-case hex MD5 digest (for gravatar addresses only; not for anything secret).
std::string md5_hex(std::string_view data);

}  // namespace gitinspector
