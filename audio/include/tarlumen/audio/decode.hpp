// Decoder: an opened audio file (any container and codec the platform decoder recognises by
// probing) delivering its default audio track as interleaved 32-bit float blocks, with an
// exact seek to a frame, a 1800 s limit on known lengths, a clean end at a truncated file and
// corrupt packets skipped and counted. Created and used on one thread (the feeder's).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "tarlumen/audio/error.hpp"

namespace tarlumen::audio {

inline constexpr double max_audio_file_seconds = 1800.0;

class Decoder {
 public:
  Decoder(Decoder&&) noexcept;
  Decoder& operator=(Decoder&&) noexcept;
  ~Decoder();

  std::uint32_t sample_rate() const;
  std::uint16_t channels() const;
  std::optional<std::uint64_t> total_frames() const;
  std::uint64_t corrupt_packets() const;
  bool ended() const;

  // Positions the stream so that the next delivered block starts exactly at `frame`. A frame
  // at or past the known end (or out of the container's range) ends the stream.
  std::expected<void, AudioError> seek(std::uint64_t frame);
  // Replaces `out` with the next block of interleaved samples: true when one was delivered,
  // false at the end of the stream.
  std::expected<bool, AudioError> next_block(std::vector<float>& out);

  struct Impl;

 private:
  friend std::expected<Decoder, AudioError> open_decoder(const std::filesystem::path& path);
  explicit Decoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

namespace decode {

// Where decoded blocks start, in frames of the track counted from its start timestamp.
// Timestamps convert as frame = (ts - start_ts) * rate * num / den, rounded half up. A block
// without a timestamp continues where the previous one ended (frames decoded since the seek),
// so a container that leaves packets unstamped still plays instead of being skipped whole.
// Exactness is that of the container's stamps: Matroska's millisecond stamps place a block
// within half a millisecond.
struct BlockClock {
  std::int64_t start_ts = 0;  // the track's start timestamp (0 when the container gives none)
  std::int64_t num = 1;       // time base
  std::int64_t den = 1;
  std::uint32_t rate = 1;
  std::int64_t next = 0;      // first frame after the previous block

  // After a seek: unstamped blocks count on from `frame`.
  void restart(std::int64_t frame) { next = frame; }

  std::int64_t frame_of(std::int64_t ts) const;
  // Timestamp of a frame: floor(frame * den / (rate * num)) + start_ts, saturating.
  std::int64_t timestamp_of(std::uint64_t frame) const;
  // The first frame of a block of n frames; remembers where it ends.
  std::int64_t place(std::optional<std::int64_t> ts, std::uint64_t n);
};

// Opens and checks an audio file: Open (system text), UnsupportedFormat (not recognised, "no
// audio track", "unknown audio codec", "unknown sample rate", "unknown channel layout", no
// codec decoder) or TooLong (a known length over 1800 s).
std::expected<Decoder, AudioError> open(const std::filesystem::path& path);

}  // namespace decode
}  // namespace tarlumen::audio
