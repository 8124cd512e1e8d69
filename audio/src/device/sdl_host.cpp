// The real audio layer over SDL2 audio. Device ids are "sdl", a colon and the device name as
// SDL reports it. SDL reports no playback timestamp, so the playback instant of an output
// buffer is estimated as the callback instant plus one device buffer.
#include <SDL2/SDL.h>

#include <chrono>
#include <mutex>

#include "tarlumen/audio/device/host.hpp"

namespace tarlumen::audio::device {
namespace {

// SDL's audio subsystem, initialised once per process (the driver is read from the
// environment at that moment) and never shut down, like the logger.
std::expected<void, std::string> ensure_audio() {
  static std::once_flag once;
  static std::string* error = nullptr;
  std::call_once(once, [] {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) error = new std::string(SDL_GetError());
  });
  if (error != nullptr) return std::unexpected(*error);
  return {};
}

SampleFormat from_sdl(SDL_AudioFormat f) {
  switch (f) {
    case AUDIO_S8: return SampleFormat::I8;
    case AUDIO_U8: return SampleFormat::U8;
    case AUDIO_S16SYS: return SampleFormat::I16;
    case AUDIO_U16SYS: return SampleFormat::U16;
    case AUDIO_S32SYS: return SampleFormat::I32;
    case AUDIO_F32SYS: return SampleFormat::F32;
    case 0: return SampleFormat::F32;  // not reported: SDL converts from float for us
    default: return SampleFormat::Other;
  }
}

std::optional<SDL_AudioFormat> to_sdl(SampleFormat f) {
  switch (f) {
    case SampleFormat::I16: return AUDIO_S16SYS;
    case SampleFormat::U16: return AUDIO_U16SYS;
    case SampleFormat::I32: return AUDIO_S32SYS;
    case SampleFormat::F32: return AUDIO_F32SYS;
    default: return std::nullopt;
  }
}

class SdlDevice final : public HostDevice {
 public:
  SdlDevice(std::string name, bool capture, SDL_AudioSpec spec, bool open_default)
      : name_(std::move(name)), capture_(capture), spec_(spec), open_default_(open_default) {}

  std::expected<std::string, std::string> endpoint_id() const override { return name_; }
  std::expected<std::string, std::string> friendly_name() const override { return name_; }
  bool serves(Direction direction) const override { return capture_ == (direction == Direction::Input); }
  std::expected<DeviceConfig, std::string> default_config(Direction direction) const override {
    DeviceConfig c;
    // Drivers that report nothing (dummy, disk) get the common desktop defaults.
    c.sample_rate = spec_.freq > 0 ? static_cast<std::uint32_t>(spec_.freq) : 48000;
    c.channels = spec_.channels > 0 ? spec_.channels : (direction == Direction::Output ? 2 : 1);
    c.sample_format = from_sdl(spec_.format);
    return c;  // SDL gives no buffer range
  }

  const char* open_name() const { return open_default_ ? nullptr : name_.c_str(); }
  bool capture() const { return capture_; }

 private:
  std::string name_;
  bool capture_;
  SDL_AudioSpec spec_;
  bool open_default_;
};

struct CallbackBox {
  OutputDataFn output;
  InputDataFn input;
  ErrorFn error;  // SDL reports device loss only as a window event; kept for the stream's life
  std::int64_t buffer_ns = 0;
};

void sdl_output(void* userdata, Uint8* stream, int len) {
  auto* box = static_cast<CallbackBox*>(userdata);
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  // Estimated: the buffer SDL asks for now starts playing one device buffer later.
  const OutputTimes times{now, now + box->buffer_ns};
  box->output(std::span<std::byte>(reinterpret_cast<std::byte*>(stream), static_cast<std::size_t>(len)), times);
}

void sdl_input(void* userdata, Uint8* stream, int len) {
  auto* box = static_cast<CallbackBox*>(userdata);
  box->input(std::span<const std::byte>(reinterpret_cast<const std::byte*>(stream), static_cast<std::size_t>(len)));
}

class SdlStream final : public HostStream {
 public:
  SdlStream(SDL_AudioDeviceID id, std::unique_ptr<CallbackBox> box) : id_(id), box_(std::move(box)) {}
  ~SdlStream() override { SDL_CloseAudioDevice(id_); }  // waits for a running callback
  std::expected<void, std::string> play() override {
    SDL_PauseAudioDevice(id_, 0);
    playing_ = true;
    return {};
  }
  // SDL has no error callback: a device that went away shows as a stopped stream.
  void check() override {
    if (!playing_ || lost_ || SDL_GetAudioDeviceStatus(id_) != SDL_AUDIO_STOPPED) return;
    lost_ = true;
    if (box_->error) box_->error(StreamErrorReport{StreamErrorReport::Kind::Failure, "audio device lost"});
  }

 private:
  SDL_AudioDeviceID id_;
  std::unique_ptr<CallbackBox> box_;
  bool playing_ = false;
  bool lost_ = false;
};

class SdlHost final : public AudioHost {
 public:
  std::string_view name() const override { return "sdl"; }

  DeviceHandle default_device(Direction direction) override {
    if (!ensure_audio()) return nullptr;
    const int capture = direction == Direction::Input ? 1 : 0;
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, capture) == 0 && name != nullptr) {
      std::string n(name);
      SDL_free(name);
      return std::make_shared<SdlDevice>(std::move(n), capture != 0, spec, true);
    }
    // Without default information SDL opens the first device for a null name.
    if (SDL_GetNumAudioDevices(capture) < 1) return nullptr;
    return make_device(0, capture != 0, true);
  }

  std::expected<std::vector<DeviceHandle>, std::string> devices(std::optional<Direction> direction) override {
    if (auto ok = ensure_audio(); !ok) return std::unexpected(ok.error());
    std::vector<DeviceHandle> out;
    for (int capture = 0; capture < 2; ++capture) {
      if (direction && (*direction == Direction::Input) != (capture != 0)) continue;
      const int n = SDL_GetNumAudioDevices(capture);
      for (int i = 0; i < n; ++i) {
        if (auto d = make_device(i, capture != 0, false)) out.push_back(std::move(d));
      }
    }
    return out;
  }

  BuildResult<std::unique_ptr<HostStream>> build_output(const HostDevice& device, const StreamRequest& request,
                                                        OutputDataFn data, ErrorFn error) override {
    auto box = std::make_unique<CallbackBox>();
    box->output = std::move(data);
    box->error = std::move(error);
    return open(static_cast<const SdlDevice&>(device), request, std::move(box), false);
  }

  BuildResult<std::unique_ptr<HostStream>> build_input(const HostDevice& device, const StreamRequest& request,
                                                       InputDataFn data, ErrorFn error) override {
    auto box = std::make_unique<CallbackBox>();
    box->input = std::move(data);
    box->error = std::move(error);
    return open(static_cast<const SdlDevice&>(device), request, std::move(box), true);
  }

 private:
  static DeviceHandle make_device(int index, bool capture, bool open_default) {
    const char* name = SDL_GetAudioDeviceName(index, capture ? 1 : 0);
    if (name == nullptr) return nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetAudioDeviceSpec(index, capture ? 1 : 0, &spec) != 0) spec = SDL_AudioSpec{};
    return std::make_shared<SdlDevice>(name, capture, spec, open_default);
  }

  static BuildResult<std::unique_ptr<HostStream>> open(const SdlDevice& device, const StreamRequest& request,
                                                       std::unique_ptr<CallbackBox> box, bool capture) {
    if (auto ok = ensure_audio(); !ok) return std::unexpected(ok.error());
    const auto format = to_sdl(request.format);
    if (!format) return std::unexpected(std::string("sample format not available"));
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(request.sample_rate);
    want.format = *format;
    want.channels = static_cast<Uint8>(request.channels);
    // 0 lets SDL choose its default size for the rate.
    want.samples = request.buffer.fixed ? static_cast<Uint16>(std::min<std::uint32_t>(*request.buffer.fixed, 32768)) : 0;
    want.callback = capture ? sdl_input : sdl_output;
    want.userdata = box.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to exactly the format the callback was built for.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.open_name(), capture ? 1 : 0, &want, &have, 0);
    if (id == 0) return std::unexpected(std::string(SDL_GetError()));
    if (have.freq > 0) box->buffer_ns = static_cast<std::int64_t>(have.samples) * 1'000'000'000 / have.freq;
    return std::make_unique<SdlStream>(id, std::move(box));
  }
};

}  // namespace

AudioHost& default_host() {
  static auto* host = new SdlHost();
  return *host;
}

}  // namespace tarlumen::audio::device
