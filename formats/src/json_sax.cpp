// RapidJSON SAX driver for the song reader: bounded input view, positions, depth limit.
#include "json_sax.hpp"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <fmt/format.h>

#include "tarlumen/core/text.hpp"

namespace tarlumen::formats::json_sax {
namespace {

// Input stream over a byte view. RapidJSON takes '\0' for the end, so a NUL byte inside the
// text also reads as an end; `run` then reports the bytes after it as trailing characters.
struct ViewStream {
  using Ch = char;
  // begin stays fixed so offsets can be measured from it, while cur moves. Context holds the
  // address of cur, so the stream must not be moved during a parse.
  const char* begin;
  const char* cur;
  const char* end;

  // A string_view need not end in NUL, so the end is tested before each read.
  Ch Peek() const { return cur == end ? '\0' : *cur; }
  // At the end cur stays put, so it cannot run past end however often this is called.
  Ch Take() { return cur == end ? '\0' : *cur++; }
  std::size_t Tell() const { return static_cast<std::size_t>(cur - begin); }
  Ch* PutBegin() { return nullptr; }  // in-place parsing is not used
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }
};

// Codes without a case read as "syntax error". That includes the stop caused by a handler
// returning false, but run prefers the failure the handler recorded.
std::string_view parse_error_text(rapidjson::ParseErrorCode code) {
  using namespace rapidjson;
  switch (code) {
    case kParseErrorDocumentEmpty: return "EOF while parsing a value";
    case kParseErrorDocumentRootNotSingular: return "trailing characters";
    case kParseErrorValueInvalid: return "expected value";
    case kParseErrorObjectMissName: return "key must be a string";
    case kParseErrorObjectMissColon: return "expected `:`";
    case kParseErrorObjectMissCommaOrCurlyBracket: return "expected `,` or `}`";
    case kParseErrorArrayMissCommaOrSquareBracket: return "expected `,` or `]`";
    case kParseErrorStringUnicodeEscapeInvalidHex: return "invalid \\u escape";
    case kParseErrorStringUnicodeSurrogateInvalid: return "invalid surrogate in \\u escape";
    case kParseErrorStringEscapeInvalid: return "invalid escape";
    case kParseErrorStringMissQuotationMark: return "EOF while parsing a string";
    case kParseErrorStringInvalidEncoding: return "invalid UTF-8 or control character in string";
    case kParseErrorNumberTooBig: return "number out of range";
    case kParseErrorNumberMissFraction: return "invalid number: missing digits after the point";
    case kParseErrorNumberMissExponent: return "invalid number: missing exponent digits";
    default: return "syntax error";
  }
}

}  // namespace

// Gives the last consumed byte, one before the cursor. At a closing bracket the parser has not
// consumed it yet, so the cursor is already right. With the cursor at 15 after a token the result
// is 14; the test for 0 keeps the subtraction from wrapping.
std::size_t Context::offset() const {
  // No parse is running, so there is no position to give.
  if (cursor_ == nullptr) return 0;
  const std::size_t pos = static_cast<std::size_t>(*cursor_ - begin_);
  return at_closing_bracket_ || pos == 0 ? pos : pos - 1;
}

// Only the first failure is kept. The result is false so that a handler can return it directly and
// stop the parser.
bool Context::fail(std::string message) {
  if (!failure_) failure_ = Failure{std::move(message), offset()};
  return false;
}

// Forwards RapidJSON's handler calls to the sink and counts the nesting depth.
class Adapter {
 public:
  Adapter(EventSink& sink, std::size_t max_depth) : sink_(sink), max_depth_(max_depth) {}

  bool Null() { return sink_.null(); }
  bool Bool(bool b) { return sink_.boolean(b); }
  // Numbers arrive through RawNumber (kParseNumbersAsStringsFlag); these are never called.
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }
  // The number stays text, which lets the sink tell integers from fractions and apply each field's
  // own range.
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return sink_.number({s, n}); }
  // RapidJSON 1.1 turns a lone low surrogate escape ("\udc00") into bytes that are not UTF-8;
  // every text that leaves the reader must be valid.
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (!text::is_valid_utf8({s, n})) return sink_.context.fail("lone surrogate in \\u escape");
    return sink_.string({s, n});
  }
  // The depth is checked first, so the sink is not told of a container beyond the limit.
  bool StartObject() { return enter() && sink_.start_object(); }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (!text::is_valid_utf8({s, n})) return sink_.context.fail("lone surrogate in \\u escape");
    return sink_.key({s, n});
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    // The flag is set just around the sink call, because a failure raised there asks Context for
    // the offset.
    sink_.context.set_at_closing_bracket(true);
    const bool ok = sink_.end_object();
    sink_.context.set_at_closing_bracket(false);
    return ok;
  }
  bool StartArray() { return enter() && sink_.start_array(); }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    sink_.context.set_at_closing_bracket(true);
    const bool ok = sink_.end_array();
    sink_.context.set_at_closing_bracket(false);
    return ok;
  }

 private:
  bool enter() {
    // The root container counts as level 1: with a limit of 2, [[]] passes and [[[]]] fails at the
    // third bracket.
    if (++depth_ > max_depth_) return sink_.context.fail(fmt::format("nesting deeper than {} levels", max_depth_));
    return true;
  }

  EventSink& sink_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
};

std::optional<Failure> run(std::string_view text, EventSink& sink, std::size_t max_depth) {
  ViewStream stream{text.data(), text.data(), text.data() + text.size()};
  // Attached by address so Context follows the cursor as it moves; it must happen before Parse, as
  // any event may fail.
  sink.context.attach(&stream.cur, stream.begin);
  Adapter adapter(sink, max_depth);
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>> reader;
  // The iterative mode keeps nesting off the call stack. Raw number text is what routes numbers to
  // RawNumber.
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, adapter);
  // stream is a local, so the pointers are cleared before it goes away. A recorded failure already
  // holds its offset.
  sink.context.attach(nullptr, nullptr);
  if (result.IsError()) {
    // When the sink stopped the parse, RapidJSON knows only that it was terminated; the reason is
    // in the context.
    if (sink.context.failure()) return sink.context.failure();
    return Failure{std::string(parse_error_text(result.Code())), result.Offset()};
  }
  if (stream.cur != stream.end) return Failure{"trailing characters", stream.Tell()};
  return std::nullopt;
}

std::string position_text(std::string_view text, std::size_t offset) {
  // An offset past the text is pulled back to its end, which keeps the loop and substr in range.
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // Columns count code points, so a two-byte letter earlier on the line moves the column by one.
  const std::size_t column = text::code_point_count(text.substr(line_start, offset - line_start)) + 1;
  return fmt::format(" at line {} column {}", line, column);
}

}  // namespace tarlumen::formats::json_sax
