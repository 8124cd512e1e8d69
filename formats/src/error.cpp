// Texts of FormatError, the warning collector and the checks of values quoted from song files.
#include "tarlumen/formats/error.hpp"

#include <fmt/format.h>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/overload.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::formats {
namespace {

// Turns FormatError values into text, gathers a bounded list of warnings and vets strings quoted
// from song files. A warning passes the limit check, then the debug log, then the list; finish
// comes last because it moves the list out. Paths are normalised to forward slashes before they
// are judged, and a refused one is quoted through shorten, which caps the length of error texts.
constexpr std::string_view kLogTarget = "tarlumen_formats::error";
constexpr std::size_t kShortenLimit = 120;

}  // namespace

std::string FormatError::message() const {
  // There is no catch-all lambda, so a new alternative of the variant does not compile until it
  // gets a text here.
  return std::visit(
      core::Overload{
          [](const Read& e) { return "file cannot be read: " + e.detail; },
          [](const TooLarge& e) { return fmt::format("file is too large: {} bytes, limit {}", e.size, e.limit); },
          [](const UnsupportedFileType& e) { return "unsupported file type: " + e.label; },
          [](const MissingHeader& e) { return "missing required header #" + e.header; },
          [](const InvalidValue& e) { return "invalid value of #" + e.header + ": " + e.value; },
          [](const UnsafePath& e) { return "unsafe path in song file: " + e.path; },
          [](const NoNotes&) { return std::string("song has no notes"); },
          [](const TooManyNotes& e) { return fmt::format("too many notes: limit {}", e.limit); },
          [](const InvalidMidi& e) { return "invalid MIDI file: " + e.detail; },
          [](const MidiTrackMissing& e) { return fmt::format("MIDI track {} does not exist", e.index); },
          [](const InvalidJson& e) { return "invalid song JSON: " + e.detail; },
          [](const UnsupportedVersion& e) { return fmt::format("unsupported song format version {}", e.version); },
          [](const Song& e) { return e.error.message(); },
      },
      detail);
}

// Besides testing, this counts a drop when the list is at the limit, so it must run once per
// warning.
bool WarningCollector::full() {
  if (warnings_.size() < kLimit) return false;
  ++dropped_;
  return true;
}

void WarningCollector::push(std::optional<std::size_t> line, std::string message) {
  if (full()) return;
  if (log::enabled(log::Level::Debug, kLogTarget)) {
    if (line) {
      log::debug(kLogTarget, "song file warning", {{"line", *line}, {"message", message}});
    } else {
      log::debug(kLogTarget, "song file warning", {{"message", message}});
    }
  }
  warnings_.push_back({line, std::move(message)});
}

void WarningCollector::push_str(std::optional<std::size_t> line, std::string_view message) {
  // Testing the limit here spares the string copy for a warning that would be dropped. Below the
  // limit full() inside push returns false, so no drop is counted twice.
  if (warnings_.size() >= kLimit) {
    ++dropped_;
    return;
  }
  push(line, std::string(message));
}

std::vector<SongWarning> WarningCollector::finish() && {
  if (dropped_ > 0) {
    // The summary comes on top of the limit, so the result can hold kLimit + 1 entries.
    warnings_.push_back({std::nullopt, fmt::format("ещё {} предупреждений не показано", dropped_)});
  }
  return std::move(warnings_);
}

std::string shorten(std::string_view value) {
  // A text has no more code points than bytes, so a short one skips the count.
  if (value.size() <= kShortenLimit || text::code_point_count(value) <= kShortenLimit) return std::string(value);
  std::string out(text::take_code_points(value, kShortenLimit));
  out += "\xE2\x80\xA6";
  return out;
}

std::expected<std::string, FormatError> safe_relative_path(std::string_view raw) {
  const std::string_view trimmed = text::trim(raw);
  const auto refuse = [&] { return std::unexpected(FormatError(FormatError::UnsafePath{shorten(trimmed)})); };
  if (trimmed.empty()) return refuse();

  std::string path(trimmed);
  // Rewriting comes before the checks, so "\a" and "..\a" are refused just like "/a" and "../a".
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.front() == '/') return refuse();
  // A drive letter: the second character (not byte) is ":", whatever the first one is.
  const std::string_view first = text::take_code_points(path, 1);
  if (path.size() > first.size() && path[first.size()] == ':') return refuse();
  if (path.find('\0') != std::string::npos) return refuse();

  std::string out;
  std::size_t start = 0;
  // With "a//./b/" the parts are "a", "", ".", "b" and "", giving "a/b". The last pass sets start
  // to size + 1, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(start, end - start);
    // Refused even where the path would stay inside the folder, as in "a/../b"; a name such as
    // "..a" passes.
    if (part == "..") return refuse();
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  // Input such as "." or "./" leaves no part to name a file.
  if (out.empty()) return refuse();
  return out;
}

}  // namespace tarlumen::formats
