#pragma once
#include <concepts>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "Quarvex/Utils/Json.hpp"
#include "Quarvex/Utils/Record.hpp"

namespace quarvex {

// Anything with a JSON form: records (through their field table), lists and optionals of them,
// and plain Json. A value without one does not compile, so no runtime "not JSON serializable"
// check is needed.
template <class T>
concept JsonConvertible = requires(const T& value) {
  Json(value);
};

// Turns a record graph into the event-log text form: 4-space indentation, ASCII only with
// lowercase \u escapes (surrogate pairs beyond U+FFFF), members in field order, no final newline.
class NestedObjectJsonConverter {
 public:
  static std::string to_json(const Json& value);
  template <JsonConvertible T>
  requires(!std::same_as<T, Json>) static std::string to_json(const T& obj) { return to_json(Json(obj)); }

  // Creates or replaces the file at `path` with the text of `value`; returns `path`.
  static std::filesystem::path to_file(const Json& value, const std::filesystem::path& path);
  // The same text as to_json, written record by record and list element by list element, so a
  // whole project's JSON tree and text never sit in memory at once.
  template <JsonConvertible T>
  requires(!std::same_as<T, Json>) static std::filesystem::path
      to_file(const T& obj, const std::filesystem::path& path) {
    write_to(path, [&obj](std::ostream& out) { write_streamed(out, obj, 0); });
    return path;
  }

  // The text of to_file, into a stream.
  template <JsonConvertible T>
  requires(!std::same_as<T, Json>) static void write(std::ostream& out, const T& obj) { write_streamed(out, obj, 0); }

  // `value`'s text as it stands `depth` levels deep inside a larger value.
  static void write_value(std::ostream& out, const Json& value, unsigned depth);

 private:
  template <class T>
  struct is_list : std::false_type {};
  template <class E, class A>
  struct is_list<std::vector<E, A>> : std::true_type {};
  template <class T>
  struct is_optional : std::false_type {};
  template <class U>
  struct is_optional<std::optional<U>> : std::true_type {};

  static void write_to(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
  static void write_indent(std::ostream& out, unsigned depth);
  static void write_key(std::ostream& out, std::string_view key, unsigned depth);

  template <class T>
  static void write_streamed(std::ostream& out, const T& value, unsigned depth) {
    if constexpr (Record<T>) {
      if constexpr (MaybeRendered<T>) {
        if (const std::string* text = value.json_text()) {
          if (depth == T::kDepthInEventLog) {
            out << *text;
          } else {
            write_value(out, Json::parse(*text), depth);
          }
          return;
        }
      }
      // Records always have fields, so never the empty object "{}".
      out << "{\n";
      bool first = true;
      std::apply(
          [&](const auto&... f) {
            ((out << (first ? "" : ",\n"), first = false, write_key(out, f.key, depth + 1),
              write_streamed(out, value.*(f.member), depth + 1)),
             ...);
          },
          T::fields());
      out << '\n';
      write_indent(out, depth);
      out << '}';
    } else if constexpr (is_optional<T>::value) {
      if (value) {
        write_streamed(out, *value, depth);
      } else {
        out << "null";
      }
    } else if constexpr (is_list<T>::value) {
      if (value.empty()) {
        out << "[]";
        return;
      }
      out << "[\n";
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out << ",\n";
        write_indent(out, depth + 1);
        write_streamed(out, value[i], depth + 1);
      }
      out << '\n';
      write_indent(out, depth);
      out << ']';
    } else {
      write_value(out, Json(value), depth);
    }
  }
};

}  // namespace quarvex
