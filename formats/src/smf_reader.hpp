// Bounds-checked reader of Standard MIDI File chunks and track events. It never reads past the
// bytes it is given: a chunk or event that does not fit simply ends the list of chunks or the
// track, and the caller decides what that means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace tarlumen::formats::smf {

using Bytes = std::span<const std::uint8_t>;

struct Header {
  std::uint16_t format = 0;
  std::uint16_t track_count = 0;  // as declared; the chunks themselves are what counts
  std::uint16_t division = 0;     // bit 15 set: SMPTE timecode, else ticks per quarter note
};

struct HeaderError {
  bool malformed = false;  // false: not a MIDI file at all; true: a MIDI header that is broken
  std::string message;
};

// Walks the chunks of a file: the header first, then each track chunk in file order.
class ChunkReader {
 public:
  explicit ChunkReader(Bytes file) : file_(file) {}

  std::expected<Header, HeaderError> header();

  // The bytes of the next "MTrk" chunk; chunks of other types are skipped. None at the end of
  // the file or at a chunk whose header does not fit. A track chunk whose declared length runs
  // past the end of the file yields what is there and is the last one.
  std::optional<Bytes> next_track();

 private:
  Bytes file_;
  std::size_t pos_ = 0;
};

enum class EventType : std::uint8_t { Channel, Meta, SysEx, Escape };

struct Event {
  std::uint32_t delta = 0;
  EventType type = EventType::Channel;
  std::uint8_t status = 0;     // channel messages: the status byte (kind and channel)
  std::uint8_t data1 = 0;      // channel messages: key or first data byte
  std::uint8_t data2 = 0;      // channel messages: velocity or second data byte (0 when none)
  std::uint8_t meta_type = 0;  // meta events
  Bytes payload;               // meta, system-exclusive and escape events
};

inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaLyric = 0x05;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaSetTempo = 0x51;

// Reads the events of one track chunk in order, keeping the running status.
class EventReader {
 public:
  explicit EventReader(Bytes track) : track_(track) {}

  // The next event; false at the end of the chunk or at an event that cannot be read (the
  // reader then stays at the end).
  bool next(Event& event);

 private:
  bool read_quantity(std::uint32_t& value);
  bool read_payload(Bytes& payload);

  Bytes track_;
  std::size_t pos_ = 0;
  std::uint8_t running_status_ = 0;
};

}  // namespace tarlumen::formats::smf
