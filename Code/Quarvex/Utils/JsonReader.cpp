#include "Quarvex/Utils/JsonReader.hpp"

#include <simdjson.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "Quarvex/Platform/MemoryPages.hpp"
#include "Quarvex/Utils/TextFile.hpp"
#include "Quarvex/Utils/utf8Text.hpp"

namespace quarvex {
namespace {

namespace od = simdjson::ondemand;

static_assert(JsonReader::kPadding >= simdjson::SIMDJSON_PADDING);

// simdjson refused the text (or part of it): nlohmann's parser decides.
struct Refused {};
struct TooDeep {};

template <class T>
T value_of(simdjson::simdjson_result<T> result) {
  T value;
  const auto error = std::move(result).get(value);
  if (error == simdjson::DEPTH_ERROR) throw TooDeep{};
  if (error) throw Refused{};
  return value;
}

// The text of a string token that starts at `begin` (after its opening quote), taken straight from
// the input when it has no escapes. simdjson's first stage has checked UTF-8 and that the string
// is closed, so the closing quote is there.
bool plain_string(const char* begin, std::string_view& text) {
  const char* end = static_cast<const char*>(std::memchr(begin, '"', std::numeric_limits<std::size_t>::max() >> 1));
  if (std::memchr(begin, '\\', static_cast<std::size_t>(end - begin))) return false;
  text = std::string_view(begin, static_cast<std::size_t>(end - begin));
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits after "\u" at `at`; -1 when they are not there.
int code_unit_at(const char* at) {
  if (at[0] != '\\' || at[1] != 'u') return -1;
  int unit = 0;
  for (int i = 2; i < 6; ++i) {
    const int digit = hex_digit(at[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// Decodes the "\u" escape at `at` (a surrogate pair takes two) and returns what follows it. A bad
// escape or a lone surrogate is refused, so that nlohmann's parser gives its own message.
const char* unicode_escape(const char* at, std::string& out) {
  const int unit = code_unit_at(at);
  if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) throw Refused{};
  if (unit < 0xD800 || unit > 0xDBFF) {
    utf8::append(out, static_cast<char32_t>(unit));
    return at + 6;
  }
  const int low = code_unit_at(at + 6);
  if (low < 0xDC00 || low > 0xDFFF) throw Refused{};
  utf8::append(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00));
  return at + 12;
}

char short_escape(char c) {
  switch (c) {
    case '"':
    case '\\':
    case '/':
      return c;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
  }
  throw Refused{};
}

// A string with escapes, unescaped as nlohmann unescapes it onto `out`. simdjson's first stage has
// checked the UTF-8 and refused unescaped control characters; the escapes are checked here.
void unescape(const char* begin, std::string& out) {
  const char* at = begin;
  while (*at != '"') {
    const char* escape = at;
    while (*escape != '"' && *escape != '\\') ++escape;
    out.append(at, static_cast<std::size_t>(escape - at));
    at = escape;
    if (*at == '"') break;
    if (at[1] == 'u') {
      at = unicode_escape(at, out);
    } else {
      out += short_escape(at[1]);
      at += 2;
    }
  }
}

std::string escaped_string(const char* begin) {
  std::string out;
  unescape(begin, out);
  return out;
}

std::string string_at(const char* begin) {
  std::string_view text;
  if (plain_string(begin, text)) return std::string(text);
  return escaped_string(begin);
}

const JsonShape* member_shape(const JsonShape& shape, std::string_view key) {
  for (const auto& [name, member] : shape.members) {
    if (name == key) return &member;
  }
  return nullptr;
}

// What lies far enough behind the reader is given back while the rest is read.
class ConsumedInput {
 public:
  static constexpr std::ptrdiff_t kStep = 4 << 20;
  // simdjson may look back at where the enclosing values began; these stay.
  static constexpr std::ptrdiff_t kMargin = 1 << 20;

  ConsumedInput(od::document* document, const char* begin) : document_(document), released_to_(begin) {}

  void reached_next_value() {
    if (!document_) return;
    const char* at = nullptr;
    if (document_->current_location().get(at)) return;
    if (at - released_to_ < kStep + kMargin) return;
    release_memory_pages(released_to_, at - kMargin);
    released_to_ = at - kMargin;
    released_ = true;
  }
  bool released() const { return released_; }

 private:
  od::document* document_;
  const char* released_to_;
  bool released_ = false;
};

class Converter {
 public:
  explicit Converter(ConsumedInput& input) : input_(input) {}

  // `shape` null: read and checked, nothing kept.
  Json value(od::value item, std::size_t depth, const JsonShape* shape) {
    if (depth > JsonReader::kMaxDepth) throw TooDeep{};
    switch (value_of(item.type())) {
      case od::json_type::object:
        return object(value_of(item.get_object()), depth, shape);
      case od::json_type::array:
        return array(value_of(item.get_array()), depth, shape);
      case od::json_type::string: {
        const char* begin = value_of(item.get_raw_json_string()).raw();
        if (!shape) return checked_string(begin);
        return Json(string_at(begin));
      }
      case od::json_type::number: {
        if (!shape) {
          value_of(item.get_number());
          return Json();
        }
        const bool negative = item.is_negative();  // "-0" is a signed zero to nlohmann
        const std::string_view token = item.raw_json_token();
        return number(value_of(item.get_number()), negative, token);
      }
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
  Json object(od::object members, std::size_t depth, const JsonShape* shape) {
    auto& scratch = members_[depth];
    const std::size_t first = scratch.size();
    for (auto field_result : members) {
      od::field field = value_of(std::move(field_result));
      std::string key = string_at(field.key().raw());
      const JsonShape* kept = !shape ? nullptr : shape->members.empty() ? shape : member_shape(*shape, key);
      Json member = value(field.value(), depth + 1, kept);
      if (kept) scratch.emplace_back(std::move(key), std::move(member));
    }
    if (!shape) return Json();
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

  // A value not kept costs no allocation: its escapes are still checked, on a reused buffer.
  Json checked_string(const char* begin) {
    std::string_view text;
    if (!plain_string(begin, text)) {
      unescaped_.clear();
      unescape(begin, unescaped_);
    }
    return Json();
  }

  Json array(od::array elements, std::size_t depth, const JsonShape* shape) {
    auto& scratch = elements_[depth];
    const std::size_t first = scratch.size();
    for (auto element : elements) {
      Json item = value(value_of(std::move(element)), depth + 1, shape);
      if (shape) scratch.push_back(std::move(item));
      input_.reached_next_value();
    }
    if (!shape) return Json();
    Json result(Json::value_t::array);
    auto& list = result.get_ref<Json::array_t&>();
    list.reserve(scratch.size() - first);
    for (std::size_t i = first; i < scratch.size(); ++i) list.push_back(std::move(scratch[i]));
    scratch.resize(first);
    return result;
  }

  // simdjson checks the number's form; a float is converted by strtod as nlohmann converts it
  // (simdjson 3.0 reads long mantissas as zero).
  static Json number(od::number number, bool negative, std::string_view token) {
    switch (number.get_number_type()) {
      case od::number_type::signed_integer: {
        const std::int64_t integer = number.get_int64();
        // nlohmann keeps integers written without a sign unsigned.
        if (!negative) return Json(static_cast<std::uint64_t>(integer));
        return Json(integer);
      }
      case od::number_type::unsigned_integer:
        return Json(number.get_uint64());
      case od::number_type::floating_point_number: {
        const std::size_t end = token.find_first_of(" \t\n\r,]}");
        return Json(std::strtod(std::string(token.substr(0, end)).c_str(), nullptr));
      }
    }
    throw Refused{};
  }

  ConsumedInput& input_;
  // Sized up front: a level's stack must stay where it is while deeper levels are used.
  std::vector<std::vector<std::pair<std::string, Json>>> members_{JsonReader::kMaxDepth + 1};
  std::vector<std::vector<Json>> elements_{JsonReader::kMaxDepth + 1};
  std::string unescaped_;
};

// nullopt when simdjson refuses the text, which has JsonReader::kPadding readable bytes past its
// end; `released` tells whether part of it was given back.
std::optional<Json> fast_parse(std::string_view text, const JsonShape& shape, bool release_consumed, bool& released) {
  od::parser parser;
  // Room beyond our own bound, which the converter checks before simdjson goes deeper.
  if (parser.allocate(text.size(), JsonReader::kMaxDepth + 2)) return std::nullopt;
  od::document document;
  const simdjson::padded_string_view padded(text.data(), text.size(), text.size() + JsonReader::kPadding);
  if (parser.iterate(padded).get(document)) return std::nullopt;
  ConsumedInput input(release_consumed ? &document : nullptr, text.data());
  try {
    od::json_type type;
    if (document.type().get(type)) return std::nullopt;
    if (type != od::json_type::object && type != od::json_type::array) return std::nullopt;
    Json result = Converter(input).value(value_of(document.get_value()), 1, &shape);
    released = input.released();
    // Anything after the value (a second value, stray text) is for nlohmann to refuse.
    const char* rest = nullptr;
    if (!document.current_location().get(rest)) return std::nullopt;
    return result;
  } catch (const Refused&) {
    released = input.released();
    return std::nullopt;
  } catch (const TooDeep&) {
    throw JsonTooDeepError("nests deeper than " + std::to_string(JsonReader::kMaxDepth) + " levels");
  }
}

// Only the members `shape` names, as the fast path keeps them.
void keep_shape(Json& value, const JsonShape& shape) {
  if (shape.members.empty()) return;
  if (value.is_array()) {
    for (auto& element : value) keep_shape(element, shape);
  } else if (value.is_object()) {
    Json kept(Json::value_t::object);
    for (auto& [key, member] : value.get_ref<Json::object_t&>()) {
      const JsonShape* member_kept = member_shape(shape, key);
      if (!member_kept) continue;
      keep_shape(member, *member_kept);
      kept[key] = std::move(member);
    }
    value = std::move(kept);
  }
}

Json slow_parse(std::string_view text, const JsonShape& shape) {
  Json value;
  try {
    value = parse_json_bounded(text);
  } catch (const Json::parse_error& e) {
    throw JsonSyntaxError(e.what());
  } catch (const JsonDepthError& e) {
    throw JsonTooDeepError(e.what());
  }
  keep_shape(value, shape);
  return value;
}

}  // namespace

std::optional<Json> JsonReader::read_file(const std::filesystem::path& file, const JsonShape& shape) {
  std::optional<FileBytes> bytes = read_whole_file_to_pages(file, kPadding);
  if (!bytes) return std::nullopt;
  bool released = false;
  if (std::optional<Json> value = fast_parse(bytes->text(), shape, true, released)) return value;
  if (!released) return slow_parse(bytes->text(), shape);
  // Part of the text was given back while it was read: read it again for nlohmann.
  bytes.reset();
  const std::optional<std::string> text = read_whole_file(file);
  if (!text) return std::nullopt;
  return slow_parse(*text, shape);
}

Json JsonReader::parse(std::string text, const JsonShape& shape) {
  if (text.capacity() - text.size() < kPadding) text.reserve(text.size() + kPadding);
  bool released = false;
  if (std::optional<Json> value = fast_parse(text, shape, false, released)) return std::move(*value);
  return slow_parse(text, shape);
}

}  // namespace quarvex
