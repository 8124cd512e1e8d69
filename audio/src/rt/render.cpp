// RenderState::render, the body of the output callback. It runs on the audio layer's output
// thread, so it takes no lock, makes no system call, never logs, and neither allocates nor
// frees: scratch memory is sized at creation, problems are counted in atomics and reported as
// transport events, and sources it lets go travel back through the retired ring (or wait in
// the parked slot) to be destroyed on the interface thread.
#include "tarlumen/audio/rt/render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"

namespace tarlumen::audio {
namespace {

// Used as an array index, so a value that may be out of range must be compared with bus_count
// first.
constexpr std::size_t bus_slot(Bus bus) { return static_cast<std::size_t>(bus); }

float clamp_sample(float v) {
  // Comes before the clamp, because NaN would pass through std::clamp unchanged. Infinities become
  // silence rather than full scale.
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

RenderState::RenderState(RenderParts parts, std::size_t block)
    : clips_(std::move(parts.clips)),
      commands_(std::move(parts.commands)),
      retired_(std::move(parts.retired)),
      events_(std::move(parts.events)),
      shared_(std::move(parts.shared)),
      gains_(std::move(parts.gains)),
      monitor_(std::move(parts.monitor)),
      music_reference_(std::move(parts.music_reference)),
      block_(std::clamp<std::size_t>(block, 1, max_render_block)) {
  // Both buffers hold one pass of interleaved stereo. render() limits a pass to block_ frames, so
  // neither has to grow on the output thread.
  mix_.assign(2 * block_, 0.0f);
  scratch_.assign(2 * block_, 0.0f);
  if (gains_) {
    const auto g = gains_->all();
    // Starting from the current gains keeps the first pass from ramping up from some other value.
    for (std::size_t b = 0; b < bus_count; ++b) applied_gains_[b] = sanitize_gain(g[b]);
  }
}

void RenderState::render(std::span<float> out, std::size_t channels) {
  if (channels == 0) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  // A multiple of the channel count, so passes meet on frame boundaries. With a block of 512 and 2
  // channels, 3000 samples are rendered as 1024, 1024 and 952.
  const std::size_t pass_samples = block_ * channels;
  std::size_t offset = 0;
  while (offset < out.size()) {
    const std::size_t samples = std::min(pass_samples, out.size() - offset);
    render_pass(out.data() + offset, samples, channels);
    offset += samples;
  }
}

void RenderState::push_event(TransportEventKind kind, std::uint64_t device_frame, std::uint64_t song_frame) {
  // A full or absent event ring loses the event but leaves a count, as waiting is not allowed
  // here.
  if (!events_.valid() || !events_.try_push(TransportEvent{kind, device_frame, song_frame})) {
    if (shared_) shared_->dropped_events.fetch_add(1, std::memory_order_relaxed);
  }
}

void RenderState::free_schedule() {
  // The marker in the bus field is what makes a slot free; its other fields may keep old values.
  for (auto& slot : schedule_) slot.bus = free_bus_marker;
}

// Gives the current source away for destruction elsewhere. The parked slot must be empty if the
// ring may refuse it, since assigning over a parked source would destroy that one on this thread;
// apply_commands sees to this.
void RenderState::retire_source() {
  if (!source_) return;
  if (retired_.valid()) {
    auto pushed = retired_.try_push(std::move(source_));
    if (pushed) return;
    // A full ring hands the source back, and later passes try again.
    parked_ = std::move(pushed.error());
  } else {
    parked_ = std::move(source_);
  }
}

// The delay counts output frames from the start of the current pass. A free voice is taken first.
void RenderState::start_voice(std::size_t clip, std::uint8_t bus, std::uint64_t delay) {
  std::size_t chosen = render_voices;
  for (std::size_t v = 0; v < render_voices; ++v) {
    if (voices_[v].bus == free_bus_marker) {
      chosen = v;
      break;
    }
  }
  if (chosen == render_voices) {
    // All four play: steal the one that has played longest; the later slot wins ties.
    chosen = 0;
    for (std::size_t v = 1; v < render_voices; ++v) {
      // For positions 900, 400, 900 and 100 this picks the third voice. A voice still waiting out
      // its delay has position 0 and so is a late choice.
      if (voices_[v].position >= voices_[chosen].position) chosen = v;
    }
  }
  voices_[chosen] = Voice{clip, 0, delay, bus};
}

void RenderState::apply(RenderCommand& command, std::uint64_t d0) {
  using C = RenderCommand;
  std::visit(
      [&](auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, C::SetSource>) {
          if (!c.source) return;  // a command without a source carries nothing to play
          // Sent before the song position changes, so Stopped carries the old source's frame and
          // Started below the new one's. A swap keeps the playing state, and both events have the
          // same device frame.
          if (playing_) push_event(TransportEventKind::Stopped, d0, song_frame_);
          retire_source();
          source_ = std::move(c.source);
          song_frame_ = source_->start_frame;
          finished_ = false;
          stalled_ = false;
          // Scheduled clips are tied to song positions of the old source.
          free_schedule();
          if (playing_) push_event(TransportEventKind::Started, d0, song_frame_);
        } else if constexpr (std::is_same_v<T, C::ClearSource>) {
          if (playing_) push_event(TransportEventKind::Stopped, d0, song_frame_);
          retire_source();
          // Unlike a swap, clearing ends playback, so a source set later stays silent until Play.
          playing_ = false;
          finished_ = false;
          stalled_ = false;
          free_schedule();
        } else if constexpr (std::is_same_v<T, C::Play>) {
          // Repeated or sourceless Play commands send no event.
          if (!source_ || playing_) return;
          playing_ = true;
          stalled_ = false;
          push_event(TransportEventKind::Started, d0, song_frame_);
        } else if constexpr (std::is_same_v<T, C::Pause>) {
          if (!playing_) return;
          playing_ = false;
          stalled_ = false;
          push_event(TransportEventKind::Stopped, d0, song_frame_);
        } else if constexpr (std::is_same_v<T, C::TriggerClip>) {
          // Bad indices are refused here, before they can become a voice that indexes the clip and
          // gain arrays.
          if (c.clip >= clip_count() || !is_valid_bus(c.bus)) return;
          start_voice(c.clip, static_cast<std::uint8_t>(c.bus), 0);
        } else if constexpr (std::is_same_v<T, C::ScheduleClip>) {
          if (c.clip >= clip_count() || !is_valid_bus(c.bus)) return;
          for (auto& slot : schedule_) {
            if (slot.bus == free_bus_marker) {
              // The clip waits here until render_pass sees the song reach its frame.
              slot = ScheduleSlot{c.clip, c.song_frame, static_cast<std::uint8_t>(c.bus)};
              return;
            }
          }
          // all eight slots taken: dropped
        }
      },
      command.value);
}

void RenderState::apply_commands(std::uint64_t d0) {
  if (!commands_.valid()) return;
  for (;;) {
    // Looks without removing, so a command that is held back stays at the head and later ones
    // cannot overtake it.
    const RenderCommand* next = commands_.front();
    if (next == nullptr) return;
    const bool swaps_source = std::holds_alternative<RenderCommand::SetSource>(next->value) ||
                              std::holds_alternative<RenderCommand::ClearSource>(next->value);
    // Hold back a source change while one source is parked and another is current, so that
    // this thread never has to free a source.
    if (swaps_source && source_ && parked_) return;
    // Has a value, because front() just returned a command and this thread is the ring's consumer.
    std::optional<RenderCommand> command = commands_.try_pop();
    apply(*command, d0);
  }
}

// One pass of at most block_ frames. The order matters: commands set the state the mix uses, gains
// are fixed before anything is mixed, the music reference is copied before monitor and clips are
// added, and the counters are published last.
void RenderState::render_pass(float* out, std::size_t samples, std::size_t channels) {
  const std::size_t frames = samples / channels;
  const std::uint64_t d0 = device_frame_;
  // Also silences what is not written later: channels beyond the second and the samples of a
  // partial last frame.
  std::fill(out, out + samples, 0.0f);

  // 2. parked source
  if (parked_ && retired_.valid()) {
    auto pushed = retired_.try_push(std::move(parked_));
    if (!pushed) parked_ = std::move(pushed.error());
  }

  // 3. commands
  apply_commands(d0);

  // 4. gains: per-frame ramps from the gain reached last pass to this pass's target
  const std::array<float, bus_count> targets = gains_ ? gains_->all() : applied_gains_;
  for (std::size_t b = 0; b < bus_count; ++b) {
    const float target = sanitize_gain(targets[b]);
    pass_start_gain_[b] = applied_gains_[b];
    // From 0.2 to 1.0 over 400 frames the step is 0.002. A pass without a whole frame must not
    // divide by zero.
    pass_inc_[b] = frames == 0 ? 0.0f : (target - applied_gains_[b]) / static_cast<float>(frames);
    applied_gains_[b] = target;
  }

  // 5. mix
  float* mix = mix_.data();
  std::fill(mix, mix + 2 * frames, 0.0f);

  // 6. source
  if (playing_ && source_) {
    // An out-of-range bus falls back to slot 0, so the gain arrays are not read past their end.
    const std::size_t sb = bus_slot(source_->bus) < bus_count ? bus_slot(source_->bus) : 0;
    // Rounded down to whole stereo frames, 7 queued floats to 6; reading an odd count would swap
    // left and right from then on.
    const std::size_t available = source_->samples.queued() & ~std::size_t{1};
    const std::size_t take = std::min(2 * frames, available);
    if (take > 0) {
      // Cannot fail, as no more is asked for than was queued and only this thread removes samples.
      // The chunk may wrap, hence two copies.
      const auto runs = *source_->samples.read_chunk(take);
      std::copy(runs.first.begin(), runs.first.end(), scratch_.data());
      std::copy(runs.second.begin(), runs.second.end(), scratch_.data() + runs.first.size());
      source_->samples.commit_read(take);
    }
    const std::size_t got = take / 2;
    const float* src = scratch_.data();
    for (std::size_t i = 0; i < got; ++i) {
      const float g = gain_at(sb, i);
      mix[2 * i] += src[2 * i] * g;
      mix[2 * i + 1] += src[2 * i + 1] * g;
    }

    // Must run before the song position moves on, so Resumed carries the first frame heard again.
    if (got > 0 && stalled_) {
      stalled_ = false;
      push_event(TransportEventKind::Resumed, d0, song_frame_);
    }
    const std::uint64_t old = song_frame_;
    // Advances by the frames really played, so the song position stands still during a stall.
    song_frame_ = sat_add<std::uint64_t>(song_frame_, got);

    for (auto& slot : schedule_) {
      if (slot.bus == free_bus_marker || slot.song_frame >= song_frame_) continue;
      // The pass covers song frames from old up to but not including song_frame_. With old at 1000
      // and 256 frames played, a clip at 1100 starts after 100 frames and one at 1256 waits for
      // the next pass. A clip already overdue starts at once.
      const std::uint64_t delay = slot.song_frame > old ? slot.song_frame - old : 0;
      // Copied first, because freeing the slot overwrites the field.
      const std::uint8_t bus = slot.bus;
      slot.bus = free_bus_marker;
      start_voice(slot.clip, bus, delay);
    }

    if (got < frames) {
      // The device frame of the first missing frame.
      const std::uint64_t at = d0 + got;
      // eof first: samples written before the feeder set it are never taken for the end.
      const bool eof = source_->eof && source_->eof->load(std::memory_order_acquire);
      // Queried again after eof, since the feeder may have written after the first look. Fewer
      // than two floats cannot make a frame and count as empty.
      const bool empty = source_->samples.queued() < 2;
      if (!eof) {
        // Counted once per short pass, while the Stalled event is sent once per stall.
        if (shared_) shared_->underruns.fetch_add(1, std::memory_order_relaxed);
        if (!stalled_) {
          stalled_ = true;
          push_event(TransportEventKind::Stalled, at, song_frame_);
        }
      } else if (empty) {
        // The source object stays in place after the end; a later set or clear command retires it.
        playing_ = false;
        stalled_ = false;
        finished_ = true;
        push_event(TransportEventKind::Finished, at, song_frame_);
      } else if (!stalled_) {
        // The end is announced but samples arrived after the read above, so the next pass plays
        // them before finishing. This is not counted as an underrun.
        stalled_ = true;
        push_event(TransportEventKind::Stalled, at, song_frame_);
      }
    }
  }

  // 7. music reference: the source on the Music bus, before anything else is mixed in
  if (music_reference_) {
    // Frames that do not fit in the queue are left out of the reference.
    const std::size_t n = std::min(frames, music_reference_->free_slots());
    if (n > 0) {
      const auto runs = *music_reference_->write_chunk(n);
      const bool music = source_ && source_->bus == Bus::Music;
      std::size_t i = 0;
      for (std::span<StereoFrame> run : {runs.first, runs.second}) {
        for (StereoFrame& f : run) {
          // Silence is still written when the source is not music, and a paused one leaves zeros
          // in the mix, so the reference keeps pace with the output.
          if (!music) {
            f = StereoFrame{};
          } else if (channels >= 2) {
            f = StereoFrame{mix[2 * i], mix[2 * i + 1]};
          } else {
            // The same average the mono output uses, so the reference matches what is heard.
            const float m = (mix[2 * i] + mix[2 * i + 1]) * 0.5f;
            f = StereoFrame{m, m};
          }
          ++i;
        }
      }
      music_reference_->commit_written(n);
    }
  }

  // 8. monitor
  if (monitor_) {
    const std::size_t q = monitor_->queued();
    if (!gains_ || !gains_->monitor_on()) {
      // Drained while off, so switching the monitor on does not begin with old sound.
      monitor_->skip(q);
    } else {
      // With 256 frames per pass, 1100 queued samples exceed 1024, so 588 are skipped and 512
      // remain.
      if (q > 4 * frames) monitor_->skip(q - 2 * frames);  // cut a backlog of more than four blocks to two
      // The scratch buffer is free again, the source having been mixed already. One mono sample
      // per frame is read and added to both sides.
      const std::size_t got = monitor_->pop_slice(std::span<float>(scratch_.data(), frames));
      const std::size_t vb = bus_slot(Bus::Voice);
      for (std::size_t i = 0; i < got; ++i) {
        const float v = scratch_[i] * gain_at(vb, i);
        mix[2 * i] += v;
        mix[2 * i + 1] += v;
      }
    }
  }

  // 9. voices
  for (Voice& voice : voices_) {
    if (voice.bus == free_bus_marker) continue;
    if (voice.clip >= clip_count()) {
      voice.bus = free_bus_marker;
      continue;
    }
    const std::vector<float>& clip = (*clips_)[voice.clip];
    const std::uint64_t length = clip.size();
    // Keeps the subtraction for the remaining length from wrapping.
    if (voice.position > length) {
      voice.bus = free_bus_marker;
      continue;
    }
    // A delay of 300 with 256 frames uses up the whole pass and leaves 44, so the clip begins at
    // frame 44 of the next one.
    const std::size_t wait = static_cast<std::size_t>(std::min<std::uint64_t>(voice.delay, frames));
    voice.delay -= wait;
    const std::uint64_t remaining = length - voice.position;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - wait, remaining));
    const float* samples_in = clip.data() + voice.position;
    const std::size_t b = voice.bus;
    for (std::size_t j = 0; j < n; ++j) {
      // The gain is taken at the output frame, not at the clip's sample, so a voice that starts
      // late still follows the ramp of the pass.
      const std::size_t k = wait + j;
      const float v = samples_in[j] * gain_at(b, k);
      mix[2 * k] += v;
      mix[2 * k + 1] += v;
    }
    voice.position = sat_add<std::uint64_t>(voice.position, frames - wait);
    // Frees the voice in the pass that plays its last sample. While the delay fills the pass
    // nothing is played, and a clip with samples left keeps its voice.
    if (frames - wait >= remaining) voice.bus = free_bus_marker;
  }

  // 10. output in the device's layout
  if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) out[i] = clamp_sample((mix[2 * i] + mix[2 * i + 1]) * 0.5f);
  } else {
    // The first two channels get the mix; clamping happens here, after everything has been summed,
    // so loud parts may cancel out first.
    for (std::size_t i = 0; i < frames; ++i) {
      out[i * channels] = clamp_sample(mix[2 * i]);
      out[i * channels + 1] = clamp_sample(mix[2 * i + 1]);
    }
  }

  // 11, 12. counters
  device_frame_ = sat_add<std::uint64_t>(device_frame_, frames);
  if (shared_) {
    // Separate relaxed stores: a reader may see values from two different passes and must not
    // treat them as one snapshot.
    shared_->playing.store(playing_, std::memory_order_relaxed);
    shared_->finished.store(finished_, std::memory_order_relaxed);
    shared_->song_frame.store(song_frame_, std::memory_order_relaxed);
    shared_->device_frame.store(device_frame_, std::memory_order_relaxed);
  }
}

// ---- diagnostics (interface thread only) ----

std::string_view transport_event_kind_name(TransportEventKind kind) {
  switch (kind) {
    case TransportEventKind::Started: return "Started";
    case TransportEventKind::Stopped: return "Stopped";
    case TransportEventKind::Finished: return "Finished";
    case TransportEventKind::Stalled: return "Stalled";
    case TransportEventKind::Resumed: return "Resumed";
  }
  return "Unknown";
}

std::string TransportEvent::debug_string() const {
  return "TransportEvent { kind: " + std::string(transport_event_kind_name(kind)) +
         ", device_frame: " + std::to_string(device_frame) + ", song_frame: " + std::to_string(song_frame) + " }";
}

std::string RenderCommand::debug_string() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, SetSource>) {
          if (!c.source) return "SetSource(None)";
          // Prints the start frame and bus of the source, leaving its ring and eof flag untouched.
          return "SetSource(RtSource { start_frame: " + std::to_string(c.source->start_frame) +
                 ", bus: " + std::string(bus_name(c.source->bus)) + " })";
        } else if constexpr (std::is_same_v<T, ClearSource>) {
          return "ClearSource";
        } else if constexpr (std::is_same_v<T, Play>) {
          return "Play";
        } else if constexpr (std::is_same_v<T, Pause>) {
          return "Pause";
        } else if constexpr (std::is_same_v<T, TriggerClip>) {
          return "TriggerClip { clip: " + std::to_string(c.clip) + ", bus: " + std::string(bus_name(c.bus)) + " }";
        } else {
          return "ScheduleClip { clip: " + std::to_string(c.clip) + ", bus: " + std::string(bus_name(c.bus)) +
                 ", song_frame: " + std::to_string(c.song_frame) + " }";
        }
      },
      value);
}

void MusicReference::log_full(std::size_t available) {
  log::debug("tarlumen_audio::engine", "[FIX] full music queue, reference may be incomplete",
             {{"available", available}});
}

}  // namespace tarlumen::audio
