// The reading layer under the song JSON reader: RapidJSON's iterative SAX parser (no recursion,
// so a deep file cannot overflow the stack) over a bounded view of the bytes, with the byte
// offset of every event, a nesting depth limit, and messages that end with line and column.
// Numbers arrive as their source text so the reader can tell integers from fractions itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarlumen::formats::json_sax {

struct Failure {
  std::string message;
  std::size_t offset = 0;  // byte where the problem was found
};

// What the handler of `parse` sees of the parser: the current position and a way to stop.
class Context {
 public:
  // Offset of the event being handled: the last byte of a value, key or opening bracket, or the
  // closing bracket of an end event.
  std::size_t offset() const;
  // Records the failure at the current position; returns false for the handler to return.
  bool fail(std::string message);

  const std::optional<Failure>& failure() const { return failure_; }

  // Points the context at the parser's read position while a parse runs.
  void attach(const char* const* cursor, const char* begin) {
    cursor_ = cursor;
    begin_ = begin;
  }
  // Set while an end event is handled: the parser has not consumed its bracket yet.
  void set_at_closing_bracket(bool value) { at_closing_bracket_ = value; }

 private:
  const char* const* cursor_ = nullptr;  // the stream's read position
  const char* begin_ = nullptr;
  bool at_closing_bracket_ = false;
  std::optional<Failure> failure_;
};

// The events of a document, in order. Each returns false to stop the parse, after calling
// Context::fail.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool number(std::string_view token) = 0;  // JSON number syntax, already checked
  virtual bool string(std::string_view value) = 0;  // unescaped, valid UTF-8
  virtual bool start_object() = 0;
  virtual bool key(std::string_view name) = 0;
  virtual bool end_object() = 0;
  virtual bool start_array() = 0;
  virtual bool end_array() = 0;

  Context context;
};

// Parses one whole document; only white space may follow the value, and a byte-order mark is
// not accepted. Returns the first failure, the parser's own or the sink's.
std::optional<Failure> run(std::string_view text, EventSink& sink, std::size_t max_depth);

// " at line L column C" for an offset (1-based; the column counts characters).
std::string position_text(std::string_view text, std::size_t offset);

}  // namespace tarlumen::formats::json_sax
