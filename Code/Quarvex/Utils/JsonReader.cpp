#include "Quarvex/Utils/JsonReader.hpp"

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "Quarvex/Utils/TextFile.hpp"

namespace quarvex {
namespace {

namespace od = simdjson::ondemand;

static_assert(JsonReader::kPadding >= simdjson::SIMDJSON_PADDING);

// simdjson refused the text (or part of it): nlohmann's parser decides.
struct Refused {};

template <class T>
T value_of(simdjson::simdjson_result<T> result) {
  T value;
  const auto error = std::move(result).get(value);
  if (error == simdjson::DEPTH_ERROR) throw JsonTooDeepError("");
  if (error) throw Refused{};
  return value;
}

// The text of a string token that starts at `begin` (after its opening quote), taken straight from
// the input when it has no escapes. Stage one of simdjson has checked UTF-8 and that the string
// is closed, so the closing quote is there.
bool plain_string(const char* begin, std::string_view& text) {
  const char* end = static_cast<const char*>(std::memchr(begin, '"', std::numeric_limits<std::size_t>::max() >> 1));
  if (std::memchr(begin, '\\', static_cast<std::size_t>(end - begin))) return false;
  text = std::string_view(begin, static_cast<std::size_t>(end - begin));
  return true;
}

// A string with escapes: nlohmann unescapes it, so surrogates and bad escapes are judged as its
// parser judges them.
std::string escaped_string(const char* begin) {
  const char* end = begin;
  for (;; ++end) {
    if (*end == '\\') {
      ++end;
    } else if (*end == '"') {
      break;
    }
  }
  try {
    return Json::parse(std::string_view(begin - 1, static_cast<std::size_t>(end - begin) + 2)).get<std::string>();
  } catch (const Json::exception&) {
    throw Refused{};
  }
}

std::string string_at(const char* begin) {
  std::string_view text;
  if (plain_string(begin, text)) return std::string(text);
  return escaped_string(begin);
}

class Converter {
 public:
  Json value(od::value item, std::size_t depth) {
    if (depth > JsonReader::kMaxDepth) throw JsonTooDeepError("");
    switch (value_of(item.type())) {
      case od::json_type::object:
        return object(value_of(item.get_object()), depth);
      case od::json_type::array:
        return array(value_of(item.get_array()), depth);
      case od::json_type::string:
        return Json(string_at(value_of(item.get_raw_json_string()).raw()));
      case od::json_type::number:
        return number(value_of(item.get_number()));
      case od::json_type::boolean:
        return Json(value_of(item.get_bool()));
      case od::json_type::null:
        if (!value_of(item.is_null())) throw Refused{};
        return Json(nullptr);
    }
    throw Refused{};
  }

 private:
  // Members and elements gather on one scratch stack per level, so each object and array is
  // allocated once at its final size.
  Json object(od::object members, std::size_t depth) {
    auto& scratch = members_at(depth);
    const std::size_t first = scratch.size();
    for (auto field_result : members) {
      od::field field = value_of(std::move(field_result));
      std::string key = string_at(field.key().raw());
      Json member = value(field.value(), depth + 1);
      scratch.emplace_back(std::move(key), std::move(member));
    }
    Json result(Json::value_t::object);
    auto& map = result.get_ref<Json::object_t&>();
    map.reserve(scratch.size() - first);
    // emplace keeps the first position of a repeated key; the assignment takes its last value.
    for (std::size_t i = first; i < scratch.size(); ++i) {
      map.emplace(std::move(scratch[i].first), nullptr).first->second = std::move(scratch[i].second);
    }
    scratch.resize(first);
    return result;
  }

  Json array(od::array elements, std::size_t depth) {
    auto& scratch = elements_at(depth);
    const std::size_t first = scratch.size();
    for (auto element : elements) scratch.push_back(value(value_of(std::move(element)), depth + 1));
    Json result(Json::value_t::array);
    auto& list = result.get_ref<Json::array_t&>();
    list.reserve(scratch.size() - first);
    for (std::size_t i = first; i < scratch.size(); ++i) list.push_back(std::move(scratch[i]));
    scratch.resize(first);
    return result;
  }

  static Json number(od::number number) {
    switch (number.get_number_type()) {
      case od::number_type::signed_integer: {
        const std::int64_t integer = number.get_int64();
        // nlohmann keeps non-negative integers unsigned.
        if (integer >= 0) return Json(static_cast<std::uint64_t>(integer));
        return Json(integer);
      }
      case od::number_type::unsigned_integer:
        return Json(number.get_uint64());
      case od::number_type::floating_point_number:
        return Json(number.get_double());
    }
    throw Refused{};
  }

  // Sized up front: a level's stack must stay where it is while deeper levels are used.
  std::vector<std::pair<std::string, Json>>& members_at(std::size_t depth) { return members_[depth]; }
  std::vector<Json>& elements_at(std::size_t depth) { return elements_[depth]; }

  std::vector<std::vector<std::pair<std::string, Json>>> members_{JsonReader::kMaxDepth + 1};
  std::vector<std::vector<Json>> elements_{JsonReader::kMaxDepth + 1};
};

std::optional<Json> fast_parse(std::string& text) {
  od::parser parser;
  // Room beyond our own bound, which the converter checks before simdjson goes deeper.
  if (parser.allocate(text.size(), JsonReader::kMaxDepth + 2)) return std::nullopt;
  od::document document;
  if (parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity())).get(document)) {
    return std::nullopt;
  }
  try {
    od::json_type type;
    if (document.type().get(type)) return std::nullopt;
    if (type != od::json_type::object && type != od::json_type::array) return std::nullopt;
    Json result = Converter().value(value_of(document.get_value()), 1);
    // Anything after the value (a second value, stray text) is for nlohmann to refuse.
    const char* rest = nullptr;
    if (!document.current_location().get(rest)) return std::nullopt;
    return result;
  } catch (const Refused&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Json> JsonReader::read_file(const std::filesystem::path& file) {
  std::optional<std::string> text = read_whole_file(file, kPadding);
  if (!text) return std::nullopt;
  return parse(std::move(*text));
}

Json JsonReader::parse(std::string text) {
  if (text.capacity() - text.size() < kPadding) text.reserve(text.size() + kPadding);
  try {
    if (std::optional<Json> result = fast_parse(text)) return std::move(*result);
  } catch (const JsonTooDeepError&) {
    throw JsonTooDeepError("nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw JsonSyntaxError(e.what());
  }
}

}  // namespace quarvex
