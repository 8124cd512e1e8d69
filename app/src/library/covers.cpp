// The cover cache's frame work: requests from the tiles, the decode jobs on the task pool,
// installing their replies as textures, eviction and the retry after a library change.
#include "library/covers.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include "tarlumen/core/log.hpp"
#include "tarlumen/formats/source.hpp"

namespace tarlumen::app::library {
namespace {

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  const auto now = std::chrono::steady_clock::now();
  if (now <= since) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count());
}

}  // namespace

CoverCache::CoverCache(CoverLimits limits, std::shared_ptr<TextureHost> textures, CoverLoader loader)
    : limits_(limits), textures_(std::move(textures)), loader_(std::move(loader)) {
  if (!loader_) loader_ = covers::load_job;
}

CoverCache::~CoverCache() {
  for (const TextureId texture : retired_) release(texture);
  for (auto& [id, entry] : entries_) release(entry.texture);
}

void CoverCache::release(TextureId texture) {
  if (texture != 0 && textures_) textures_->release_texture(texture);
}

std::optional<TextureId> CoverCache::request(std::int64_t song_id, std::string_view cover_path) {
  const auto found = entries_.find(song_id);
  if (found != entries_.end() && found->second.path == cover_path) {
    Entry& entry = found->second;
    entry.last_use = tick_;
    if (entry.state == CoverState::Loaded) return entry.texture;
    return std::nullopt;
  }
  // New or changed: the old texture may already be in this frame's draw list, so it goes at
  // the next pump rather than now.
  Entry fresh;
  fresh.path = std::string(cover_path);
  fresh.last_use = tick_;
  fresh.token = ++next_token_;
  if (found != entries_.end()) {
    if (found->second.texture != 0) retired_.push_back(found->second.texture);
    found->second = std::move(fresh);
  } else {
    entries_.emplace(song_id, std::move(fresh));
  }
  std::erase(queue_, song_id);
  queue_.push_back(song_id);
  return std::nullopt;
}

void CoverCache::pump(workers::TaskPool& pool) {
  for (const TextureId texture : std::exchange(retired_, {})) release(texture);
  take_replies();
  start_jobs(pool);
  evict();
  ++tick_;
}

void CoverCache::take_replies() {
  std::size_t i = 0;
  while (i < jobs_.size()) {
    auto reply = jobs_[i].reply.poll();
    if (!reply) {
      ++i;
      continue;
    }
    // Its place goes to the last job, which is looked at next.
    Job job = std::move(jobs_[i]);
    if (i + 1 != jobs_.size()) jobs_[i] = std::move(jobs_.back());
    jobs_.pop_back();

    const auto found = entries_.find(job.song_id);
    if (found == entries_.end() || found->second.state != CoverState::Loading || found->second.token != job.token) {
      continue;  // replaced or removed while the job ran
    }
    // A closed channel (the job was never posted, or it threw) has no result of its own.
    CoverResult result = *reply ? std::move(**reply) : CoverResult(std::unexpected(CoverFailure{CoverFailure::Kind::TaskFailed}));
    install(found->second, job.song_id, job, std::move(result));
  }
}

void CoverCache::install(Entry& entry, std::int64_t song_id, const Job& job, CoverResult result) {
  assert(entry.state == CoverState::Loading && entry.token == job.token);
  if (result) {
    const CoverThumbnail& thumb = *result;
    const TextureId texture =
        textures_ ? textures_->create_texture(thumb.edge, thumb.edge, std::move(result->pixels)) : 0;
    if (texture != 0) {
      entry.state = CoverState::Loaded;
      entry.texture = texture;
      log::debug(kCoversLogTarget, "cover loaded",
                 {{"song", song_id},
                  {"source_width", thumb.source_width},
                  {"source_height", thumb.source_height},
                  {"elapsed_ms", elapsed_ms(job.started)},
                  {"path", entry.path}});
      return;
    }
    // No texture could be made of it: nothing to show, so it counts as a failed job.
    result = std::unexpected(CoverFailure{CoverFailure::Kind::TaskFailed});
  }
  entry.state = CoverState::Failed;
  log::warn(kCoversLogTarget, "cover is not usable",
            {{"song", song_id},
             {"file", formats::source::file_label(std::filesystem::path(entry.path))},
             {"reason", result.error().message()}});
}

void CoverCache::start_jobs(workers::TaskPool& pool) {
  while (jobs_.size() < kMaxInFlight && !queue_.empty()) {
    const std::int64_t song_id = queue_.front();
    queue_.pop_front();
    const auto found = entries_.find(song_id);
    if (found == entries_.end() || found->second.state != CoverState::Pending) continue;
    Entry& entry = found->second;
    if (entry.last_use < tick_) {
      entries_.erase(found);  // its tile was not drawn in the previous frame
      continue;
    }
    entry.state = CoverState::Loading;
    // A job that cannot be posted comes back as a closed channel at the next pump.
    auto handle = pool.spawn([loader = loader_, path = std::filesystem::path(entry.path), limits = limits_]() {
      return loader(path, limits);
    });
    jobs_.push_back(Job{std::move(handle), song_id, entry.token, std::chrono::steady_clock::now()});
  }
}

void CoverCache::evict() {
  std::size_t loaded = 0;
  for (const auto& [id, entry] : entries_) loaded += entry.state == CoverState::Loaded ? 1U : 0U;
  while (loaded > kCapacity) {
    auto victim = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const Entry& e = it->second;
      if (e.state != CoverState::Loaded || e.last_use >= tick_) continue;
      if (victim == entries_.end() || e.last_use < victim->second.last_use ||
          (e.last_use == victim->second.last_use && it->first < victim->first)) {
        victim = it;
      }
    }
    if (victim == entries_.end()) return;  // every loaded cover was drawn in the previous frame
    const std::int64_t song_id = victim->first;
    release(victim->second.texture);
    entries_.erase(victim);
    --loaded;
    log::debug(kCoversLogTarget, "cover evicted from the cache", {{"song", song_id}});
  }
}

void CoverCache::retry_failed() {
  const std::size_t forgotten =
      std::erase_if(entries_, [](const auto& item) { return item.second.state == CoverState::Failed; });
  if (forgotten > 0) {
    log::debug(kCoversLogTarget, "failed covers will be requested again", {{"forgotten", forgotten}});
  }
}

std::optional<CoverState> CoverCache::state(std::int64_t song_id) const {
  const auto found = entries_.find(song_id);
  if (found == entries_.end()) return std::nullopt;
  return found->second.state;
}

void pump_covers(CoverCache& covers, std::uint64_t library_generation, std::uint64_t& generation_seen,
                 workers::TaskPool& pool) {
  if (library_generation != generation_seen) {
    generation_seen = library_generation;
    covers.retry_failed();
  }
  covers.pump(pool);
}

}  // namespace tarlumen::app::library
