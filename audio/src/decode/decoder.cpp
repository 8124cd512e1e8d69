// Decoder over libavformat/libavcodec. The file is read through our own 64 KiB I/O context
// (so only regular files are accepted and nothing in FFmpeg opens paths), the default audio
// track is decoded with one thread, and every decoded frame is converted to interleaved float
// in one reused buffer. Seeking asks the container for the packet before the target (with a
// little pre-roll, since lossy codecs need a few packets of history to decode exactly) and
// then cuts the first delivered block so that it starts at the target frame.
#include "tarlumen/audio/decode.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/mul_div.hpp"
#include "tarlumen/core/numeric.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::audio {
namespace {

constexpr std::string_view log_target = "tarlumen_audio::decode";
constexpr int io_buffer_size = 64 * 1024;
// Frames decoded before a seek target so lossy codecs (overlapping transforms, bit reservoirs)
// reach the same state as when decoding from the start.
constexpr std::uint64_t seek_preroll_frames = 8192;

std::string av_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

std::string system_text(int err) { return std::system_category().message(err); }

// Samples per time-base tick times the tick's denominator: rate * num (exact for any real time
// base, whose num is an int).
std::int64_t frames_per_tick_den(const decode::BlockClock& c) {
  return mul_div(static_cast<std::int64_t>(c.rate), c.num, std::int64_t{1});
}

// Sample `i` of channel `c` as float in -1 .. 1, whatever the decoder's sample format.
template <typename T>
float to_float(T v);
template <>
float to_float(std::uint8_t v) { return (static_cast<float>(v) - 128.0f) / 128.0f; }
template <>
float to_float(std::int16_t v) { return static_cast<float>(v) / 32768.0f; }
template <>
float to_float(std::int32_t v) { return static_cast<float>(static_cast<double>(v) / 2147483648.0); }
template <>
float to_float(std::int64_t v) { return static_cast<float>(static_cast<double>(v) / 9223372036854775808.0); }
template <>
float to_float(float v) { return v; }
template <>
float to_float(double v) { return static_cast<float>(v); }

template <typename T>
void convert(const AVFrame& f, int channels, bool planar, std::vector<float>& out) {
  const std::size_t n = static_cast<std::size_t>(f.nb_samples);
  const std::size_t ch = static_cast<std::size_t>(channels);
  out.resize(n * ch);
  if (planar) {
    for (std::size_t c = 0; c < ch; ++c) {
      const T* src = reinterpret_cast<const T*>(f.extended_data[c]);
      for (std::size_t i = 0; i < n; ++i) out[i * ch + c] = to_float<T>(src[i]);
    }
  } else {
    const T* src = reinterpret_cast<const T*>(f.extended_data[0]);
    for (std::size_t i = 0; i < n * ch; ++i) out[i] = to_float<T>(src[i]);
  }
}

bool convert_frame(const AVFrame& f, int channels, std::vector<float>& out) {
  const auto fmt = static_cast<AVSampleFormat>(f.format);
  const bool planar = av_sample_fmt_is_planar(fmt) != 0;
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8: convert<std::uint8_t>(f, channels, planar, out); return true;
    case AV_SAMPLE_FMT_S16: convert<std::int16_t>(f, channels, planar, out); return true;
    case AV_SAMPLE_FMT_S32: convert<std::int32_t>(f, channels, planar, out); return true;
    case AV_SAMPLE_FMT_S64: convert<std::int64_t>(f, channels, planar, out); return true;
    case AV_SAMPLE_FMT_FLT: convert<float>(f, channels, planar, out); return true;
    case AV_SAMPLE_FMT_DBL: convert<double>(f, channels, planar, out); return true;
    default: return false;
  }
}

// FFmpeg's own diagnostics go to our log at debug level instead of stderr.
void forward_av_log(void* avcl, int level, const char* fmt, va_list args) {
  if (level > AV_LOG_WARNING || !log::enabled(log::Level::Debug, log_target)) return;
  char line[1024];
  int prefix = 1;
  av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &prefix);
  std::string text = text::to_valid_utf8(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  log::debug(log_target, "decoder diagnostic", {{"text", text}});
}

}  // namespace

std::int64_t decode::BlockClock::frame_of(std::int64_t ts) const {
  // round half up of (ts - start) * rate * num / den; a distance beyond the int64 range (only a
  // broken file's timestamps) saturates first.
  return mul_div(sat_sub(ts, start_ts), frames_per_tick_den(*this), den, Rounding::nearest);
}

std::int64_t decode::BlockClock::timestamp_of(std::uint64_t frame) const {
  const auto per_tick = static_cast<std::uint64_t>(std::max<std::int64_t>(frames_per_tick_den(*this), 0));
  return sat_add(start_ts, mul_div(frame, static_cast<std::uint64_t>(std::max<std::int64_t>(den, 0)), per_tick));
}

std::int64_t decode::BlockClock::place(std::optional<std::int64_t> ts, std::uint64_t n) {
  const std::int64_t first = ts ? frame_of(*ts) : next;
  next = sat_add(first, n);
  return first;
}

struct Decoder::Impl {
  int fd = -1;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int track = -1;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::optional<std::uint64_t> total_frames;
  decode::BlockClock clock;
  std::uint64_t preroll = 0;
  std::optional<std::uint64_t> seek_target;
  std::vector<float> buffer;  // one decoded frame as interleaved float
  std::uint64_t corrupt_packets = 0;
  std::uint64_t decoded_frames = 0;  // since open, before any cut for a seek
  bool ended = false;
  bool draining = false;   // the decoder was told that no more packets come
  bool truncated = false;  // the last packet was cut off by the end of the file

  ~Impl() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (fd >= 0) ::close(fd);
  }

  static int read(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<Impl*>(opaque);
    for (;;) {
      const ssize_t n = ::read(self->fd, buf, static_cast<std::size_t>(size));
      if (n > 0) return static_cast<int>(n);
      if (n == 0) return AVERROR_EOF;
      if (errno != EINTR) return AVERROR(errno);
    }
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
      struct stat st {};
      return ::fstat(self->fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t r = ::lseek(self->fd, offset, whence);
    return r < 0 ? AVERROR(errno) : static_cast<std::int64_t>(r);
  }

  // The end of the stream: false, or an error when packets came but none of them decoded (a
  // file that is all damage must not pass for a silent song).
  std::expected<bool, AudioError> end_of_stream() {
    ended = true;
    if (truncated) log::warn(log_target, "audio file is truncated");
    if (corrupt_packets > 0) {
      log::warn(log_target, "corrupted packets skipped", {{"skipped_packets", corrupt_packets}});
      if (decoded_frames == 0) return std::unexpected(AudioError::decode("no packet could be decoded"));
    }
    return false;
  }

  // Starts draining the decoder after the last packet.
  std::expected<void, AudioError> drain() {
    draining = true;
    const int r = avcodec_send_packet(codec, nullptr);
    if (r < 0 && r != AVERROR_EOF) return std::unexpected(AudioError::decode(av_text(r)));
    return {};
  }
};

Decoder::Decoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

std::uint32_t Decoder::sample_rate() const { return impl_->sample_rate; }
std::uint16_t Decoder::channels() const { return impl_->channels; }
std::optional<std::uint64_t> Decoder::total_frames() const { return impl_->total_frames; }
std::uint64_t Decoder::corrupt_packets() const { return impl_->corrupt_packets; }
bool Decoder::ended() const { return impl_->ended; }

std::expected<Decoder, AudioError> open_decoder(const std::filesystem::path& path) {
  static const bool log_installed = [] {
    av_log_set_callback(forward_av_log);
    return true;
  }();
  (void)log_installed;

  auto d = std::make_unique<Decoder::Impl>();
  // Non-blocking open so a FIFO cannot hang the thread; only regular files are decoded.
  d->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (d->fd < 0) return std::unexpected(AudioError::open(system_text(errno)));
  struct stat st {};
  if (::fstat(d->fd, &st) != 0) return std::unexpected(AudioError::open(system_text(errno)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(AudioError::open("not a regular file"));
  ::fcntl(d->fd, F_SETFL, ::fcntl(d->fd, F_GETFL) & ~O_NONBLOCK);

  auto* io_buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
  if (io_buffer == nullptr) return std::unexpected(AudioError::open(av_text(AVERROR(ENOMEM))));
  d->io = avio_alloc_context(io_buffer, io_buffer_size, 0, d.get(), &Decoder::Impl::read, nullptr,
                             &Decoder::Impl::seek);
  if (d->io == nullptr) {
    av_free(io_buffer);
    return std::unexpected(AudioError::open(av_text(AVERROR(ENOMEM))));
  }

  // The extension is only a hint for probing: the text after the last dot of the file name,
  // unless the name begins with that dot.
  std::string hint;
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0 && text::is_valid_utf8(name.substr(dot + 1))) {
    hint = "audio." + name.substr(dot + 1);
  }
  d->fmt = avformat_alloc_context();
  if (d->fmt == nullptr) return std::unexpected(AudioError::open(av_text(AVERROR(ENOMEM))));
  d->fmt->pb = d->io;
  if (int r = avformat_open_input(&d->fmt, hint.c_str(), nullptr, nullptr); r < 0) {
    return std::unexpected(AudioError::unsupported_format(av_text(r)));
  }
  if (int r = avformat_find_stream_info(d->fmt, nullptr); r < 0) {
    return std::unexpected(AudioError::unsupported_format(av_text(r)));
  }
  const int track = av_find_best_stream(d->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (track < 0) return std::unexpected(AudioError::unsupported_format("no audio track"));
  d->track = track;
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != track) d->fmt->streams[i]->discard = AVDISCARD_ALL;
  }
  AVStream* stream = d->fmt->streams[track];
  const AVCodecParameters* par = stream->codecpar;
  if (par->codec_type != AVMEDIA_TYPE_AUDIO || par->codec_id == AV_CODEC_ID_NONE) {
    return std::unexpected(AudioError::unsupported_format("unknown audio codec"));
  }
  if (par->sample_rate <= 0) return std::unexpected(AudioError::unsupported_format("unknown sample rate"));
  if (par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > 65535) {
    return std::unexpected(AudioError::unsupported_format("unknown channel layout"));
  }
  d->sample_rate = static_cast<std::uint32_t>(par->sample_rate);
  d->channels = static_cast<std::uint16_t>(par->ch_layout.nb_channels);

  d->clock.rate = d->sample_rate;
  if (stream->time_base.num > 0 && stream->time_base.den > 0) {
    d->clock.num = stream->time_base.num;
    d->clock.den = stream->time_base.den;
  } else {
    d->clock.num = 1;
    d->clock.den = d->sample_rate;
  }
  // A track without a start timestamp starts at 0.
  d->clock.start_ts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    // num and den are positive here (see above), so the frame count is too.
    const std::int64_t f = mul_div(stream->duration, frames_per_tick_den(d->clock), d->clock.den);
    d->total_frames = static_cast<std::uint64_t>(f);
  } else if (d->fmt->duration != AV_NOPTS_VALUE && d->fmt->duration > 0) {
    d->total_frames = mul_div(static_cast<std::uint64_t>(d->fmt->duration), std::uint64_t{d->sample_rate},
                              std::uint64_t{AV_TIME_BASE});
  }
  if (d->total_frames) {
    const double seconds = static_cast<double>(*d->total_frames) / d->sample_rate;
    if (seconds > max_audio_file_seconds) {
      return std::unexpected(AudioError::too_long(seconds, max_audio_file_seconds));
    }
  }

  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) return std::unexpected(AudioError::unsupported_format(av_text(AVERROR_DECODER_NOT_FOUND)));
  d->codec = avcodec_alloc_context3(codec);
  if (d->codec == nullptr) return std::unexpected(AudioError::unsupported_format(av_text(AVERROR(ENOMEM))));
  if (int r = avcodec_parameters_to_context(d->codec, par); r < 0) {
    return std::unexpected(AudioError::unsupported_format(av_text(r)));
  }
  d->codec->pkt_timebase = stream->time_base;
  d->codec->thread_count = 1;
  if (int r = avcodec_open2(d->codec, codec, nullptr); r < 0) {
    return std::unexpected(AudioError::unsupported_format(av_text(r)));
  }
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  if (d->packet == nullptr || d->frame == nullptr) {
    return std::unexpected(AudioError::unsupported_format(av_text(AVERROR(ENOMEM))));
  }
  const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
  // Every audio codec counts as intra-only to FFmpeg; lossless ones decode exactly from any packet.
  const bool lossless = desc != nullptr && (desc->props & AV_CODEC_PROP_LOSSY) == 0;
  d->preroll = std::max<std::uint64_t>(lossless ? 0 : seek_preroll_frames,
                                       static_cast<std::uint64_t>(std::max(0, par->seek_preroll)));

  log::debug(log_target, "audio file opened",
             {{"path", text::to_valid_utf8(path.string())},
              {"sample_rate", d->sample_rate},
              {"channels", d->channels},
              {"total_frames", d->total_frames ? std::to_string(*d->total_frames) : std::string("none")}});
  return Decoder(std::move(d));
}

std::expected<Decoder, AudioError> decode::open(const std::filesystem::path& path) { return open_decoder(path); }

std::expected<void, AudioError> Decoder::seek(std::uint64_t frame) {
  Impl& d = *impl_;
  d.seek_target.reset();
  if (d.total_frames && frame >= *d.total_frames) {
    d.ended = true;
    return {};
  }
  const std::uint64_t from = frame > d.preroll ? frame - d.preroll : 0;
  int r = av_seek_frame(d.fmt, d.track, d.clock.timestamp_of(from), AVSEEK_FLAG_BACKWARD);
  // A container that cannot seek by time (the generic failure, which may leave the reading
  // position anywhere) can still go back to where its data starts.
  if (r == AVERROR(EPERM) && frame == 0) r = av_seek_frame(d.fmt, -1, 0, AVSEEK_FLAG_BYTE);
  if (r == AVERROR_EOF) {  // the container has no such position
    d.ended = true;
    return {};
  }
  if (r < 0) return std::unexpected(AudioError::decode(av_text(r)));
  avcodec_flush_buffers(d.codec);
  d.seek_target = frame;
  d.clock.restart(static_cast<std::int64_t>(std::min<std::uint64_t>(from, INT64_MAX)));
  d.ended = false;
  d.draining = false;
  d.truncated = false;
  return {};
}

std::expected<bool, AudioError> Decoder::next_block(std::vector<float>& out) {
  Impl& d = *impl_;
  out.clear();
  for (;;) {
    if (d.ended) return false;
    int r = avcodec_receive_frame(d.codec, d.frame);
    if (r == AVERROR_EOF) return d.end_of_stream();
    if (r == AVERROR_INVALIDDATA) {
      if (!d.truncated) ++d.corrupt_packets;
      continue;
    }
    if (r == AVERROR(EAGAIN)) {
      if (d.draining) return d.end_of_stream();  // nothing left inside the decoder
      r = av_read_frame(d.fmt, d.packet);
      if (r < 0) {
        if (r != AVERROR_EOF && avio_feof(d.fmt->pb)) {
          d.truncated = true;  // the container met the end of the file inside a structure
        } else if (r != AVERROR_EOF) {
          return std::unexpected(AudioError::decode(av_text(r)));
        }
        if (auto e = d.drain(); !e) return std::unexpected(e.error());
        continue;
      }
      if (d.packet->stream_index != d.track) {
        av_packet_unref(d.packet);
        continue;
      }
      // A packet cut short by the end of the file: decode what is there, then end quietly.
      if ((d.packet->flags & AV_PKT_FLAG_CORRUPT) != 0 && avio_feof(d.fmt->pb)) d.truncated = true;
      r = avcodec_send_packet(d.codec, d.packet);
      av_packet_unref(d.packet);
      if (r == AVERROR_INVALIDDATA) {
        if (!d.truncated) ++d.corrupt_packets;
      } else if (r < 0 && r != AVERROR(EAGAIN)) {
        return std::unexpected(AudioError::decode(av_text(r)));
      }
      continue;
    }
    if (r < 0) return std::unexpected(AudioError::decode(av_text(r)));

    // One decoded frame.
    const int ch = d.frame->ch_layout.nb_channels;
    if (ch != d.channels) {
      av_frame_unref(d.frame);
      return std::unexpected(AudioError::decode("channel layout changed mid-stream"));
    }
    if (!convert_frame(*d.frame, ch, d.buffer)) {
      av_frame_unref(d.frame);
      return std::unexpected(AudioError::decode("unsupported sample format"));
    }
    std::optional<std::int64_t> ts;
    if (d.frame->pts != AV_NOPTS_VALUE) {
      ts = d.frame->pts;
    } else if (d.frame->best_effort_timestamp != AV_NOPTS_VALUE) {
      ts = d.frame->best_effort_timestamp;
    }
    av_frame_unref(d.frame);
    const std::uint64_t n = d.buffer.size() / d.channels;
    d.decoded_frames += n;
    const std::int64_t first = d.clock.place(ts, n);
    if (!d.seek_target) {
      if (n == 0) continue;
      out.swap(d.buffer);
      return true;
    }
    // Frames of the block before the target (saturated when the block starts below zero).
    const std::uint64_t target = *d.seek_target;
    const bool ahead = std::cmp_greater_equal(target, first);
    std::uint64_t gap = 0;
    if (ahead) {
      gap = first >= 0 ? target - static_cast<std::uint64_t>(first)
                       : sat_add(target, 0 - static_cast<std::uint64_t>(first));
    }
    if (ahead && gap >= n) continue;  // the whole block lies before the target
    const std::uint64_t skip = gap;
    d.seek_target.reset();
    out.assign(d.buffer.begin() + static_cast<std::ptrdiff_t>(skip * d.channels), d.buffer.end());
    return true;
  }
}

}  // namespace tarlumen::audio
