// Structured logging facade: every library logs through these functions.
//
// A record is a level, a target (the module path, e.g. "tarlumen_formats::ultrastar"),
// a short lower-case English message and named fields. The filter is "warn,tarlumen=LEVEL":
// targets that start with "tarlumen" log at the configured level, everything else at warn.
// Sinks are installed by the program (stderr, log file) or by tests (a capturing sink).
// The logger is a leaked singleton so worker threads may log until the process exits.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarlumen::log {

enum class Level : std::uint8_t { Error = 0, Warn = 1, Info = 2, Debug = 3, Trace = 4 };

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

using Value = std::variant<std::int64_t, std::uint64_t, double, bool, std::string>;

struct Field {
  std::string key;
  Value value;

  Field(std::string_view k, std::string_view v) : key(k), value(std::string(v)) {}
  Field(std::string_view k, const char* v) : key(k), value(std::string(v)) {}
  Field(std::string_view k, std::string v) : key(k), value(std::move(v)) {}
  Field(std::string_view k, bool v) : key(k), value(v) {}
  Field(std::string_view k, double v) : key(k), value(v) {}
  Field(std::string_view k, float v) : key(k), value(static_cast<double>(v)) {}
  template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Field(std::string_view k, I v) : key(k), value(integer_value(v)) {}

 private:
  template <typename I>
  static Value integer_value(I v) {
    if constexpr (std::is_signed_v<I>) {
      return Value(std::in_place_index<0>, static_cast<std::int64_t>(v));
    } else {
      return Value(std::in_place_index<1>, static_cast<std::uint64_t>(v));
    }
  }
};

struct Record {
  Level level;
  std::string target;
  std::string message;
  std::vector<Field> fields;

  // The field's value as text (empty when absent); strings are returned as they are.
  std::string field(std::string_view key) const;
  bool has_field(std::string_view key) const;
};

// Text form of a value: integers in decimal, floats in their shortest form, bools as true/false.
std::string value_text(const Value& value);

// One line: "2026-12-31T08:00:00.123456Z  INFO target: message key=value key2="text with spaces"";
// the time is UTC with microseconds, the level right-aligned in five columns.
std::string format_record(const Record& record);

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
};

// Level for targets starting with "tarlumen"; everything else logs at warn.
void set_own_level(Level level);
Level own_level();
bool enabled(Level level, std::string_view target);

// Replaces all sinks. An empty list silences output; the initial sink writes to stderr.
void set_sinks(std::vector<std::shared_ptr<Sink>> sinks);
void add_sink(std::shared_ptr<Sink> sink);
void remove_sink(const std::shared_ptr<Sink>& sink);

std::shared_ptr<Sink> stderr_sink();

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});
// The same with fields gathered at run time (a record whose optional fields may be left out).
void emit_fields(Level level, std::string_view target, std::string_view message, std::vector<Field> fields);

inline void error(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Error, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Info, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Debug, target, message, fields);
}
inline void trace(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Trace, target, message, fields);
}

}  // namespace tarlumen::log
