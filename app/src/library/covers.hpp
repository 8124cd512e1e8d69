// The cover cache: square thumbnails of the songs' covers by song id, for every tile that
// shows a cover. Main thread only; decoding runs on the task pool.
//
// Invariants:
// - only covers requested in the previous frame are decoded, at most kMaxInFlight at a time,
//   in the order they were first asked for;
// - a job's reply is installed only while its entry is Loading with the job's request token:
//   an entry replaced (new path) or removed while its job ran never takes that job's result;
// - at most kCapacity entries stay Loaded, unless more than that were drawn in the previous
//   frame; the least recently drawn go first;
// - a Failed entry starts no job until retry_failed;
// - every texture the cache created is released through its TextureHost on the main thread:
//   at the next pump when its entry is replaced while drawing, at once when evicted, and when
//   the cache goes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/cover_textures.hpp"
#include "library/covers_decode.hpp"
#include "tarlumen/core/cover_source.hpp"
#include "workers/pool.hpp"

namespace tarlumen::app::library {

enum class CoverState : std::uint8_t { Loaded = 0, Pending = 1, Loading = 2, Failed = 3 };

// What a decode job runs: covers::load_job unless a test replaces it.
using CoverLoader = std::function<CoverResult(const std::filesystem::path&, const CoverLimits&)>;

class CoverCache final : public CoverSource {
 public:
  static constexpr std::size_t kCapacity = 96;
  static constexpr std::size_t kMaxInFlight = 2;

  CoverCache(CoverLimits limits, std::shared_ptr<TextureHost> textures, CoverLoader loader = {});
  ~CoverCache() override;
  CoverCache(const CoverCache&) = delete;
  CoverCache& operator=(const CoverCache&) = delete;

  // From the drawing code, for each drawn tile whose song has a cover path: the texture once
  // loaded; a new song id or a changed path queues the cover (and drops the old entry).
  std::optional<TextureId> request(std::int64_t song_id, std::string_view cover_path) override;

  // Once per frame: takes finished jobs, starts queued ones, evicts, then advances the tick.
  void pump(workers::TaskPool& pool);

  // Forgets every failed cover, so the tiles still drawn read them again.
  void retry_failed();

  // For tests and diagnostics.
  std::optional<CoverState> state(std::int64_t song_id) const;
  std::size_t jobs_in_flight() const { return jobs_.size(); }
  std::size_t entry_count() const { return entries_.size(); }
  std::uint64_t tick() const { return tick_; }
  const CoverLimits& limits() const { return limits_; }

 private:
  struct Entry {
    std::string path;
    CoverState state = CoverState::Pending;
    std::uint64_t last_use = 0;
    std::uint64_t token = 0;  // new for every request that makes the entry Pending
    TextureId texture = 0;
  };
  struct Job {
    workers::TaskHandle<CoverResult> reply;
    std::int64_t song_id;
    std::uint64_t token;
    std::chrono::steady_clock::time_point started;
  };

  void take_replies();
  void start_jobs(workers::TaskPool& pool);
  void evict();
  void install(Entry& entry, std::int64_t song_id, const Job& job, CoverResult result);
  void release(TextureId texture);

  CoverLimits limits_;
  std::shared_ptr<TextureHost> textures_;
  CoverLoader loader_;
  std::unordered_map<std::int64_t, Entry> entries_;
  std::deque<std::int64_t> queue_;
  std::vector<Job> jobs_;
  std::vector<TextureId> retired_;  // textures of entries replaced while drawing
  std::uint64_t tick_ = 0;
  std::uint64_t next_token_ = 0;
};

// App::pump's cover step: failed covers are forgotten when the library's generation differs
// from the one seen in the previous frame, then the cache is pumped.
void pump_covers(CoverCache& covers, std::uint64_t library_generation, std::uint64_t& generation_seen,
                 workers::TaskPool& pool);

}  // namespace tarlumen::app::library
