// The logger singleton: level filter, sink list, and the one-line text form of a record.
#include "tarlumen/core/log.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "tarlumen/core/text.hpp"

namespace tarlumen::log {
namespace {

// Filters log records by level and passes the accepted ones to every registered sink. emit
// forwards to emit_fields, which builds the Record, repairs invalid text in its fields and writes
// it to the sinks under the logger's mutex. The stderr sink turns the record into one line with
// format_record and writes it, newline included, in a single call. The level is atomic, so
// filtering takes no lock.
class StderrSink final : public Sink {
 public:
  void write(const Record& record) override {
    const std::string line = format_record(record) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

struct Logger {
  std::atomic<Level> own{Level::Info};
  std::mutex mutex;  // guards sinks and serialises writes so lines stay whole
  std::vector<std::shared_ptr<Sink>> sinks;
};

Logger& logger() {
  // Leaked on purpose: detached worker threads may log while static destructors run.
  static Logger* instance = [] {
    auto* l = new Logger;
    // Records go to stderr until set_sinks or remove_sink changes the list.
    l->sinks.push_back(stderr_sink());
    return l;
  }();
  return *instance;
}

// Control characters are quoted and escaped too, so no value can move the cursor, retitle or
// clear the terminal that reads the log.
bool needs_quotes(std::string_view text) {
  // An empty value is written as key="", so it stays visible as a value.
  if (text.empty()) return true;
  return std::any_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '"' || c == '=' || c == '\\' || text::is_control(c);
  });
}

// Quotes and backslashes get a backslash, so the closing quote can be told from one in the text:
// say "hi" becomes "say \"hi\"".
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: text::append_escaped_control(out, c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

std::string value_text(const Value& value) {
  struct Visitor {
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(std::uint64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return text::format_f64(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visitor{}, value);
}

// The first field with the key wins. A missing key and an empty text both return an empty string;
// has_field tells them apart.
std::string Record::field(std::string_view key) const {
  for (const auto& f : fields) {
    if (f.key == key) return value_text(f.value);
  }
  return {};
}

bool Record::has_field(std::string_view key) const {
  return std::any_of(fields.begin(), fields.end(), [&](const Field& f) { return f.key == key; });
}

std::string format_record(const Record& record) {
  using namespace std::chrono;
  // The time is taken when the record is formatted, not when it was emitted, so formatting one
  // record twice can give two stamps.
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  // Taken from the same now as the seconds, so the two parts of the stamp belong together.
  const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
  std::tm utc{};
  // gmtime_r fills the caller's struct, where gmtime would use a buffer shared between threads.
  gmtime_r(&secs, &utc);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(micros));

  std::string line = stamp;
  line += ' ';
  const std::string_view level = level_name(record.level);
  line.append(level.size() < 5 ? 5 - level.size() : 0, ' ');  // levels right-aligned in five columns
  line += level;
  line += ' ';
  line += record.target;
  line += ": ";
  line += record.message;
  for (const auto& f : record.fields) {
    line += ' ';
    line += f.key;
    line += '=';
    std::string v = value_text(f.value);
    const bool is_text = std::holds_alternative<std::string>(f.value);
    // Numbers and booleans never need quotes, so only text is tested: count=3, but name="a b".
    line += (is_text && needs_quotes(v)) ? quoted(v) : v;
  }
  return line;
}

// Relaxed order is enough, because no other data is published through the level.
void set_own_level(Level level) { logger().own.store(level, std::memory_order_relaxed); }

Level own_level() { return logger().own.load(std::memory_order_relaxed); }

// Targets that begin with "tarlumen" follow the adjustable level; others are fixed at Warn. At own
// level Debug, an Info record from another target is still dropped.
bool enabled(Level level, std::string_view target) {
  const Level limit = target.starts_with("tarlumen") ? own_level() : Level::Warn;
  // Depends on the enumerators being ordered from Error up to Trace.
  return level <= limit;
}

// Replaces the whole list, the initial stderr sink included; an empty list silences the log.
void set_sinks(std::vector<std::shared_ptr<Sink>> sinks) {
  auto& l = logger();
  std::lock_guard lock(l.mutex);
  l.sinks = std::move(sinks);
}

void add_sink(std::shared_ptr<Sink> sink) {
  auto& l = logger();
  std::lock_guard lock(l.mutex);
  l.sinks.push_back(std::move(sink));
}

// Compares pointers, so the caller must pass the same sink object it added. Every entry for it is
// removed, and an unknown sink changes nothing.
void remove_sink(const std::shared_ptr<Sink>& sink) {
  auto& l = logger();
  std::lock_guard lock(l.mutex);
  std::erase(l.sinks, sink);
}

std::shared_ptr<Sink> stderr_sink() {
  // The shared pointer is never destroyed, so the sink outlives static destruction like the
  // logger. Each call returns the same sink, which lets remove_sink find it.
  static auto* sink = new std::shared_ptr<Sink>(std::make_shared<StderrSink>());
  return *sink;
}

void emit(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
  // Tested before the fields are copied into a vector, so a filtered record costs little.
  if (!enabled(level, target)) return;
  emit_fields(level, target, message, std::vector<Field>(fields));
}

void emit_fields(Level level, std::string_view target, std::string_view message, std::vector<Field> fields) {
  // Repeated for callers that come here directly.
  if (!enabled(level, target)) return;
  Record record{level, std::string(target), std::string(message), std::move(fields)};
  // Lines stay valid UTF-8 whatever a value holds (a damaged settings text, a device name).
  for (Field& f : record.fields) {
    if (auto* text = std::get_if<std::string>(&f.value); text != nullptr && !text::is_valid_utf8(*text)) {
      *text = text::to_valid_utf8(*text);
    }
  }
  auto& l = logger();
  std::lock_guard lock(l.mutex);
  // Sinks run with the mutex held, and std::mutex is not recursive: a sink's write must not log an
  // enabled record or change the sink list. A slow sink holds up other logging threads.
  for (const auto& sink : l.sinks) sink->write(record);
}

}  // namespace tarlumen::log
