#include "Quarvex/Utils/JsonInput.hpp"

namespace quarvex {
namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// The library's own tree builder with a depth count: the parser itself keeps its state on the
// heap, so refusing the level past the bound is all it takes.
class BoundedDomBuilder : public DomBuilder {
 public:
  explicit BoundedDomBuilder(Json& result) : DomBuilder(result, true) {}

  bool start_object(std::size_t size) { return deeper() && DomBuilder::start_object(size); }
  bool end_object() {
    --depth_;
    return DomBuilder::end_object();
  }
  bool start_array(std::size_t size) { return deeper() && DomBuilder::start_array(size); }
  bool end_array() {
    --depth_;
    return DomBuilder::end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    error_position_ = position;
    return DomBuilder::parse_error(position, token, error);
  }
  bool too_deep() const { return too_deep_; }
  std::size_t error_position() const { return error_position_; }

 private:
  bool deeper() {
    if (++depth_ <= kMaxJsonDepth) return true;
    too_deep_ = true;
    return false;
  }
  std::size_t depth_ = 0;
  bool too_deep_ = false;
  std::size_t error_position_ = 0;
};

std::string line_and_column(std::string_view text, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library's message without its tag and without "last read: '...'", which quotes the text:
// it may be a token, or a megabyte.
std::string parse_problem(const Json::parse_error& error) {
  std::string message = error.what();
  if (auto tag_end = message.find("] "); message.rfind("[json.exception.", 0) == 0 && tag_end != std::string::npos) {
    message.erase(0, tag_end + 2);
  }
  if (auto quoted = message.find("; last read: "); quoted != std::string::npos) message.erase(quoted);
  return message;
}

}  // namespace

JsonInputError::JsonInputError(const std::string& input, std::string problem, bool too_deep)
    : QuarvexError(input + (too_deep          ? " " + problem
                            : problem.empty() ? std::string(" is not JSON")
                                              : " is not JSON (" + problem + ")")),
      problem_(std::move(problem)),
      too_deep_(too_deep) {}

JsonDepthError::JsonDepthError() : QuarvexError("nests deeper than " + std::to_string(kMaxJsonDepth) + " levels") {}

Json parse_json_bounded(std::string_view text) {
  Json root;
  BoundedDomBuilder builder(root);
  bool parsed = Json::sax_parse(text, &builder);
  if (builder.too_deep()) throw JsonDepthError();
  if (!parsed) throw JsonDepthError();  // the builder stops only at the bound; errors throw
  return root;
}

Json parse_json_input(std::string_view text, const std::string& input, JsonErrorDetail detail) {
  Json root;
  BoundedDomBuilder builder(root);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text, &builder);
  } catch (const Json::parse_error& error) {
    if (detail == JsonErrorDetail::None) throw JsonInputError(input, "", false);
    throw JsonInputError(input, parse_problem(error), false);
  } catch (const Json::exception&) {  // a number beyond the range of double
    if (detail == JsonErrorDetail::None) throw JsonInputError(input, "", false);
    throw JsonInputError(input, "a number out of range at " + line_and_column(text, builder.error_position()), false);
  }
  if (builder.too_deep()) {
    throw JsonInputError(input, "nests deeper than " + std::to_string(kMaxJsonDepth) + " levels", true);
  }
  if (!parsed) throw JsonInputError(input, "", false);
  return root;
}

}  // namespace quarvex
