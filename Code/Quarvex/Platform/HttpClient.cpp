#include "Quarvex/Platform/HttpClient.hpp"

#include <strings.h>

namespace quarvex {

const std::string* HttpResponse::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strcasecmp(key.c_str(), name.c_str()) == 0) return &value;
  }
  return nullptr;
}

}  // namespace quarvex
