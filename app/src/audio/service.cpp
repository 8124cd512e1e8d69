// AudioService: start with device resolution and the single retry on defaults, the analysis
// thread, gains and monitor; the per-frame poll of engine events and analysis messages with
// the histories, clock-pair admission, repaint wish, stopped-thread report and drift report.
#include "audio/service.hpp"

#include <algorithm>

#include "tarlumen/audio/device/device.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/overload.hpp"

namespace tarlumen::app::audio {
namespace {

namespace ta = tarlumen::audio;
constexpr std::string_view kLogTarget = "tarlumen_app::audio::service";

// Keeps a list free of repeats: when both the output and the input device are missing, resolve
// calls this twice and the list still holds one DefaultDevicesUsed.
void add_once(std::vector<AudioNotice>& list, AudioNotice n) {
  if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
}

// The saved id to pass to the engine: none for the default (no setting, or a missing device).
std::optional<std::string> resolve(ta::device::AudioHost& host, const std::optional<std::string>& saved,
                                   ta::device::Direction direction, std::vector<AudioNotice>& notices) {
  // An empty saved id counts as no setting, so it leads to the default device without a warning or
  // a notice.
  if (!saved || saved->empty()) return std::nullopt;
  // A failed listing says nothing about the device itself, so the saved id goes on unchecked and
  // the engine start decides whether it can be opened.
  auto list = ta::device::list_devices(host, direction);
  if (!list) {
    log::warn(kLogTarget, "cannot list audio devices", {{"error", list.error().message()}});
    return saved;
  }
  for (const auto& d : *list) {
    if (d.id == *saved) return saved;
  }
  log::warn(kLogTarget, "the saved audio device is missing, using the default one");
  add_once(notices, AudioNotice::DefaultDevicesUsed);
  return std::nullopt;
}

}  // namespace

// Device problems and a failed analysis thread become notices; the one error returned is an engine
// that cannot start. The notices wait in the service until the first poll_at hands them over.
std::expected<AudioService, AudioServiceError> AudioService::start(const ProfileSettings& settings,
                                                                   std::optional<float> noise_gate_dbfs,
                                                                   Repaint repaint, ta::device::AudioHost* host_in,
                                                                   bool echo_cancel) {
  // Taken before the device listing, so elapsed_ms also covers a failed first attempt and the
  // retry.
  const Instant t0 = std::chrono::steady_clock::now();
  ta::device::AudioHost& host = host_in != nullptr ? *host_in : ta::device::default_host();
  std::vector<AudioNotice> notices;
  const auto out_id = resolve(host, settings.output_device, ta::device::Direction::Output, notices);
  const auto in_id = resolve(host, settings.input_device, ta::device::Direction::Input, notices);
  auto engine = [&]() -> std::expected<ta::AudioEngine, ta::AudioError> {
    auto first = ta::AudioEngine::start(ta::EngineConfig{out_id, in_id, true, 512, &host});
    // With neither id set the first attempt already ran on the defaults, and a second would repeat
    // the same configuration. With at least one id set, the retry drops both, even if only one of
    // the devices refused to open.
    if (first || (!out_id && !in_id)) return first;
    log::warn(kLogTarget, "saved audio devices cannot be opened, trying defaults", {{"error", first.error().message()}});
    add_once(notices, AudioNotice::DefaultDevicesUsed);
    return ta::AudioEngine::start(ta::EngineConfig{std::nullopt, std::nullopt, true, 512, &host});
  }();
  if (!engine) return std::unexpected(AudioServiceError{engine.error()});

  const float gate = noise_gate_dbfs.value_or(-50.0f);
  // Read before the engine is moved into the service on the next line.
  const std::uint32_t output_rate = engine->output_rate;
  AudioService service(std::move(*engine), output_rate);
  // From here on the engine lives inside the service; the local one has been moved from and must
  // not be used.
  ta::AudioEngine& e = service.engine;
  service.engine_handles.shared = e.shared;
  service.engine_handles.output_rate = output_rate;
  if (e.capture_stats && e.input_rate) service.engine_handles.capture.emplace(e.capture_stats, *e.input_rate);

  if (e.capture) {
    // Moving the reader out does not empty e.capture, hence the reset after it; the same holds for
    // the music reference. The analysis thread then becomes the one reader of both.
    ta::CaptureReader reader = std::move(*e.capture);
    e.capture.reset();
    std::optional<ta::MusicReference> music = std::move(e.music_reference);
    e.music_reference.reset();
    ClockSources clocks{e.shared, e.capture_stats, e.input_rate.value_or(0), output_rate};
    auto worker = AnalysisWorker::spawn(std::move(reader), std::move(music), std::move(clocks),
                                        pitch::AnalyzerConfig{480, gate, settings.confidence_threshold, true, echo_cancel},
                                        pitch::DetectorAlgorithm::Mpm, std::move(repaint));
    if (worker) {
      service.analysis.emplace(std::move(*worker));
    } else {
      // The service still starts and can play sound; analysis stays empty, and poll_at then skips
      // the message part.
      log::error(kLogTarget, "cannot start voice analysis", {{"error", worker.error().message()}});
      add_once(notices, AudioNotice::AnalysisUnavailable);
    }
  } else {
    // Whatever events the engine reports at this point are logged as the likely reason for the
    // missing input.
    for (const auto& ev : e.poll_events()) {
      log::warn(kLogTarget, "audio input is unavailable", {{"event", ev.debug_string()}});
    }
    add_once(notices, AudioNotice::AnalysisUnavailable);
  }

  const auto elapsed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  log::info(kLogTarget, "audio started",
            {{"output", e.output.name},
             {"output_rate", output_rate},
             {"input", e.input ? e.input->name : std::string("none")},
             {"input_rate", e.input_rate ? std::to_string(*e.input_rate) : std::string("none")},
             {"monitor_available", e.monitor_available},
             {"elapsed_ms", static_cast<std::int64_t>(elapsed_ms)}});

  service.noise_gate_dbfs = gate;
  service.notices_ = std::move(notices);
  // The histories are cut back before they pass these sizes, so the reserved storage is enough and
  // push_back does not reallocate.
  service.frames.reserve(kFrameHistory);
  service.onsets.reserve(kOnsetHistory);
  e.set_bus_gain(ta::Bus::Music, settings.gain_music);
  e.set_bus_gain(ta::Bus::Voice, settings.gain_voice);
  e.set_bus_gain(ta::Bus::Metronome, settings.gain_metronome);
  e.set_bus_gain(ta::Bus::Effects, settings.gain_effects);
  e.set_monitor(e.monitor_available && settings.monitor);
  // Starts the ten-second wait now, so that the first poll does not report drift before any data
  // has come in.
  service.last_drift_report_ = std::chrono::steady_clock::now();
  return service;
}

// The flags in result are only ever set here, so several events of one poll add up, and Started
// and Finished can both be true after it.
void AudioService::handle_event(const ta::EngineEvent& event, AudioPollResult& result) {
  std::visit(core::Overload{
                 [&](const ta::EngineEvent::Transport& t) {
                   log::debug(kLogTarget, "transport event",
                              {{"kind", ta::transport_event_kind_name(t.event.kind)},
                               {"song_frame", t.event.song_frame},
                               {"device_frame", t.event.device_frame}});
                   if (t.event.kind == ta::TransportEventKind::Started) result.started = true;
                   if (t.event.kind == ta::TransportEventKind::Finished) result.finished = true;
                   // Transport events of any kind reach the timeline, in the order the engine
                   // delivered them.
                   clock_sync.timeline().apply(t.event);
                 },
                 [&](const ta::EngineEvent::SourceReady&) { result.source_ready = true; },
                 [&](const ta::EngineEvent::SourceError& s) {
                   log::error(kLogTarget, "audio source failed", {{"error", s.text}});
                   add_once(result.notices, AudioNotice::SourceFailed);
                 },
                 [&](const ta::EngineEvent::StreamError& s) {
                   log::error(kLogTarget, "audio stream failed", {{"error", s.text}});
                   add_once(result.notices, AudioNotice::StreamFailed);
                 },
                 [&](const ta::EngineEvent::Underruns& u) {
                   // The total is cumulative and unsigned. With 7 seen and a total of 12, fresh is
                   // 5; with 12 seen and a total of 3 it is 0 instead of wrapping to a huge
                   // number, and counting goes on from 3.
                   const std::uint64_t fresh = u.total > underruns_seen ? u.total - underruns_seen : 0;
                   log::warn(kLogTarget, "output underruns", {{"total", u.total}, {"new", fresh}});
                   underruns_seen = u.total;
                 },
                 [&](const ta::EngineEvent::InputOverruns& o) {
                   log::warn(kLogTarget, "input overruns", {{"total_frames", o.total_frames}});
                 },
             },
             event.value);
}

void AudioService::handle_message(const AnalysisMessage& message) {
  std::visit(core::Overload{
                 [&](const AnalysisMessage::Pitch& p) {
                   // Set for unvoiced frames too: it tells when analysis last spoke, not when a
                   // note was heard.
                   last_pitch_time = p.frame.time_s;
                   // At 256 frames the oldest 128 go and the new one makes 129, so the remaining
                   // frames are shifted once in 128 pushes rather than on each one. Indices and
                   // iterators kept from an earlier poll do not survive this.
                   if (frames.size() >= kFrameHistory) frames.erase(frames.begin(), frames.begin() + kFrameHistory / 2);
                   frames.push_back(p.frame);
                 },
                 [&](const AnalysisMessage::ClockPair& c) { clock_sync.admit(c.capture_s, c.device_s); },
                 [&](const AnalysisMessage::Onset& o) {
                   // Same scheme as for the frames: 64 onsets shrink to 32, then grow to 33.
                   if (onsets.size() >= kOnsetHistory) onsets.erase(onsets.begin(), onsets.begin() + kOnsetHistory / 2);
                   onsets.emplace_back(o.time_s, o.level_dbfs);
                 },
                 [&](const AnalysisMessage::InputLost& l) {
                   log::debug(kLogTarget, "analysis skipped lost input", {{"frames", l.frames}});
                 },
                 [&](const AnalysisMessage::Level& l) { level = {l.peak, l.dbfs}; },
             },
             message.value);
}

// Engine events are handled before analysis messages, so timeline changes are in place when the
// clock pairs of the same poll are admitted.
AudioPollResult AudioService::poll_at(Instant now) {
  AudioPollResult result;
  // Leaves notices_ empty, so the notices from start are reported by one poll only.
  result.notices = std::exchange(notices_, {});
  for (const auto& ev : engine.poll_events()) handle_event(ev, result);
  // Cleared before the messages are drained: after the poll it holds a value only if a pitch frame
  // arrived during this poll.
  last_pitch_time.reset();
  if (analysis) {
    while (auto m = analysis->try_recv()) handle_message(*m);
    // Repaints are wanted while someone has taken frames within the last half second: 300 ms ago
    // gives true, 700 ms ago false. A time later than now counts as recent, and no time at all
    // gives false.
    const bool wanted =
        frames_taken_at.has_value() && (*frames_taken_at > now || now - *frames_taken_at < std::chrono::milliseconds(500));
    analysis->set_repaint_wanted(wanted);
    // The flag limits this to one report. The worker is kept after it has finished, so messages
    // still in the ring are drained by later polls.
    if (!analysis_stopped_reported && analysis->finished()) {
      analysis_stopped_reported = true;
      log::error(kLogTarget, "the analysis thread has stopped");
      add_once(result.notices, AudioNotice::AnalysisStopped);
    }
  }
  // Counted from the last report, not on a fixed grid: a report at 10.02 s puts the next one at
  // 20.02 s or later.
  if (now - last_drift_report_ >= std::chrono::seconds(10)) {
    last_drift_report_ = now;
    ta::report_drift(clock_sync);
  }
  return result;
}

}  // namespace tarlumen::app::audio
