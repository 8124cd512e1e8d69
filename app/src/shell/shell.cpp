// SDL2 window, OpenGL context, ImGui backends and the frame loop.
#include "shell/shell.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/numeric.hpp"
#include "ui/colour.hpp"

namespace tarlumen::app::shell {

namespace {

constexpr std::string_view kTarget = "tarlumen_app::shell";

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Key key_of(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_F3: return Key::F3;
    case SDLK_F11: return Key::F11;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_f: return Key::F;
    default: return Key::Other;
  }
}

// Framebuffer functions are not in the OpenGL 1.1 library interface: loaded at run time.
struct FramebufferGl {
  PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC texture = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC status = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC del = nullptr;
  bool load() {
    gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
    bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    texture = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
    status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(SDL_GL_GetProcAddress("glCheckFramebufferStatus"));
    del = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
    return gen && bind && texture && status && del;
  }
};

// The loop's sleep on SDL's event queue, woken early by any event, including the wake-up
// event that a repaint handle pushes when it moved the deadline earlier.
class SdlLoopEvents final : public LoopEvents {
 public:
  static constexpr std::int64_t kFineSleep = 2'000'000;
  explicit SdlLoopEvents(std::uint32_t wake_event) : wake_event_(wake_event) {}
  std::int64_t now() override { return now_ns(); }
  bool wait(std::int64_t timeout_ns) override {
    // SDL waits in whole milliseconds: the last stretch before a deadline is slept on the
    // clock alone, so that paced frames keep their period to well under a millisecond.
    if (timeout_ns <= kFineSleep) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<std::int64_t>(timeout_ns, 0)));
    } else {
      const std::int64_t ms = std::min<std::int64_t>((timeout_ns - kFineSleep + 999'999) / 1'000'000, 60'000);
      SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
    }
    // A wake-up only says "look at the deadline again"; anything else is for the frame.
    SDL_FlushEvent(wake_event_);
    SDL_Event waiting;
    return SDL_PeepEvents(&waiting, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  }

 private:
  std::uint32_t wake_event_;
};

// The toolkit keeps key state, not events: a key released in the frame that pressed it would
// never show as down, and one pressed again in the frame that released it would look held.
// Each key changes once a frame: the event that would change it again and every event after
// it (so their order stays) wait for the next frame. `events` keeps this frame's; the rest is
// returned.
std::vector<SDL_Event> hold_repeated_key_changes(std::vector<SDL_Event>& events) {
  std::vector<SDL_Scancode> changed;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const SDL_Event& e = events[i];
    const bool change = (e.type == SDL_KEYDOWN && e.key.repeat == 0) || e.type == SDL_KEYUP;
    if (!change) continue;
    if (std::find(changed.begin(), changed.end(), e.key.keysym.scancode) != changed.end()) {
      std::vector<SDL_Event> held(events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
      events.resize(i);
      return held;
    }
    changed.push_back(e.key.keysym.scancode);
  }
  return {};
}

// One event into the toolkit. Keys carry the modifiers as they were at that event: the window
// system's current state (which the toolkit's backend reads) may already be past later events
// of the frame, and a Ctrl+A tapped between two frames would lose its Ctrl.
void feed_toolkit(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  const int code = e.key.keysym.scancode;
  if (code >= 0 && code < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[code] = e.type == SDL_KEYDOWN;
  const unsigned mod = e.key.keysym.mod;
  io.KeyShift = (mod & KMOD_SHIFT) != 0;
  io.KeyCtrl = (mod & KMOD_CTRL) != 0;
  io.KeyAlt = (mod & KMOD_ALT) != 0;
  io.KeySuper = (mod & KMOD_GUI) != 0;
}

void log_pacing(const PacingChoice& choice) {
  log::info(kTarget, "frame pacing chosen",
            {{"by", choice.paced ? "deadline" : "vsync"}, {"refresh_hz", choice.refresh_hz}, {"reason", choice.reason}});
}

}  // namespace

struct Shell::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::uint32_t wake_event = 0;
  bool imgui_sdl = false;
  bool imgui_gl = false;
  bool device_ready = false;
  FramebufferGl fbo;
};

Shell::Shell()
    : impl_(std::make_unique<Impl>()), deadline_(std::make_shared<RepaintDeadline>()) {}

std::expected<std::unique_ptr<Shell>, ShellError> Shell::open(const WindowOptions& options) {
  std::unique_ptr<Shell> shell(new Shell());
  Impl& im = *shell->impl_;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return std::unexpected(ShellError{std::string("cannot open the window: ") + SDL_GetError()});
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  im.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
  if (im.window == nullptr) {
    return std::unexpected(ShellError{std::string("cannot open the window: ") + SDL_GetError()});
  }
  SDL_SetWindowMinimumSize(im.window, options.min_width, options.min_height);
  if (options.icon != nullptr && options.icon->width > 0 && options.icon->height > 0) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(options.icon->pixels.data()),
                                                        options.icon->width, options.icon->height, 32,
                                                        options.icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (s != nullptr) {
      SDL_SetWindowIcon(im.window, s);
      SDL_FreeSurface(s);
    }
  }
  im.gl = SDL_GL_CreateContext(im.window);
  if (im.gl == nullptr) {
    return std::unexpected(ShellError{std::string("cannot create the OpenGL 3.3 context: ") + SDL_GetError()});
  }
  SDL_GL_MakeCurrent(im.window, im.gl);
  const bool swap_interval_set = SDL_GL_SetSwapInterval(1) == 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(im.window);
  const int refresh_hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  shell->pacer_ = FramePacer(swap_interval_set, refresh_hz);
  if (const auto choice = shell->pacer_.settled_at_start()) log_pacing(*choice);
  im.fbo.load();
  im.wake_event = SDL_RegisterEvents(1);

  shell->context_ = std::make_unique<ui::Context>();
  im.imgui_sdl = ImGui_ImplSDL2_InitForOpenGL(im.window, im.gl);
  im.imgui_gl = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!im.imgui_sdl || !im.imgui_gl) return std::unexpected(ShellError{"cannot start the GUI renderer"});
  shell->last_frame_ = std::chrono::steady_clock::now();
  log::debug(kTarget, "window opened", {{"width", options.width}, {"height", options.height}});
  return shell;
}

Shell::~Shell() {
  if (!impl_) return;
  if (context_) context_->make_current();
  if (impl_->imgui_gl) ImGui_ImplOpenGL3_Shutdown();
  if (impl_->imgui_sdl) ImGui_ImplSDL2_Shutdown();
  context_.reset();
  if (impl_->gl != nullptr) SDL_GL_DeleteContext(impl_->gl);
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  // SDL itself stays initialised until the process ends: quitting it would unload the GL
  // driver, and a later window in the same process would load it again.
}

Repaint Shell::repaint() const {
  const std::uint32_t event_type = impl_->wake_event;
  // SDL_PushEvent is safe from any thread.
  return repaint_handle(deadline_, now_ns, [event_type] {
    SDL_Event e{};
    e.type = event_type;
    SDL_PushEvent(&e);
  });
}

void Shell::send(const ViewportCommand& command) { collector_.command(command); }

void Shell::run(FrameHandler& handler) {
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t frames_before = frames_drawn_;
  SdlLoopEvents events(impl_->wake_event);
  while (!closed_) {
    // Input and commands are carried out at once; otherwise the loop sleeps until a repaint is due.
    wait_for_frame(events, *deadline_, had_input_ || collector_.pending() || !held_.empty(), pacer_.not_before());
    run_frame(handler);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  log::info(kTarget, "frame loop ended",
            {{"frames", frames_drawn_ - frames_before}, {"seconds", seconds}, {"slowest_frame_ms", slowest_frame_ms_}});
}

bool Shell::run_frame(FrameHandler& handler) {
  if (closed_) return false;
  frame(handler, 0, 0);
  return !closed_;
}

void Shell::frame(FrameHandler& handler, int offscreen_width, int offscreen_height) {
  Impl& im = *impl_;
  context_->make_current();
  had_input_ = false;
  std::vector<SDL_Event> events = std::exchange(held_, {});
  SDL_Event polled;
  while (SDL_PollEvent(&polled) != 0) {
    if (polled.type != im.wake_event) events.push_back(polled);
  }
  held_ = hold_repeated_key_changes(events);
  for (const SDL_Event& e : events) {
    feed_toolkit(e);
    had_input_ = true;
    if (e.type == SDL_QUIT) collector_.close();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) collector_.close();
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      const SDL_Keymod mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
      collector_.key({key_of(e.key.keysym.sym), e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0,
                      (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0});
    }
  }
  const auto now = std::chrono::steady_clock::now();
  const double dt = std::chrono::duration<double>(now - last_frame_).count();
  last_frame_ = now;
  const Uint32 wflags = SDL_GetWindowFlags(im.window);
  const FrameInput input = collector_.take_frame((wflags & SDL_WINDOW_MINIMIZED) != 0, false,
                                                 (wflags & SDL_WINDOW_INPUT_FOCUS) != 0, dt);
  // This frame serves every repaint due by now.
  const std::int64_t frame_start = now_ns();
  deadline_->serve(frame_start);
  in_frame_ = true;

  // A minimized window is not drawn: only the logic entry runs.
  if (input.minimized && offscreen_width == 0) {
    Frame hidden{*context_, input, *this};
    handler.logic(hidden);
    for (ViewportCommand& c : collector_.take_commands()) {
      if (c.kind == ViewportCommand::Kind::Fullscreen) fullscreen_ = c.on;
      // Nothing is drawn now: the picture waits for the next drawn frame.
      if (c.kind == ViewportCommand::Kind::Picture) pictures_.push_back(std::move(c.picture));
    }
    if (input.close_requested) closed_ = true;
    end_pacing(frame_start);
    return;
  }

  if (context_->prepare_frame() && im.device_ready) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  ImGui_ImplOpenGL3_NewFrame();
  im.device_ready = true;
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (offscreen_width > 0) {
    io.DisplaySize = {static_cast<float>(offscreen_width), static_cast<float>(offscreen_height)};
    io.DisplayFramebufferScale = {1.0F, 1.0F};
  }
  ImGui::NewFrame();
  Frame frame{*context_, input, *this};
  handler.logic(frame);
  handler.ui(frame);
  context_->end_frame();
  ImGui::Render();

  const int w = offscreen_width > 0 ? offscreen_width : sat_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x);
  const int h = offscreen_height > 0 ? offscreen_height : sat_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y);
  glViewport(0, 0, w, h);
  glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  std::vector<ViewportCommand> commands = collector_.take_commands();
  for (ViewportCommand& c : commands) {
    if (c.kind == ViewportCommand::Kind::Picture) pictures_.push_back(std::move(c.picture));
  }
  // The picture is read back before the swap, while the back buffer still holds this frame.
  if (!pictures_.empty()) {
    std::vector<PictureCallback> callbacks = std::exchange(pictures_, {});
    const RgbaImage picture = read_framebuffer(w, h);
    for (PictureCallback& callback : callbacks) {
      if (callback) callback(picture);
    }
  }
  if (offscreen_width == 0) {
    SDL_GL_SwapWindow(im.window);
    ++frames_drawn_;
    if (const auto choice = pacer_.swapped(now_ns())) log_pacing(*choice);
  }

  for (const ViewportCommand& c : commands) {
    if (c.kind == ViewportCommand::Kind::Fullscreen && c.on != fullscreen_) {
      SDL_SetWindowFullscreen(im.window, c.on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      fullscreen_ = c.on;
    }
  }
  if (input.close_requested) closed_ = true;
  // ImGui settles hover and focus one frame after the input that changed them; held events
  // want their frame at once.
  if (had_input_ || !held_.empty()) deadline_->request(now_ns());
  end_pacing(frame_start);
}

void Shell::end_pacing(std::int64_t frame_start) {
  in_frame_ = false;
  // The first frame builds what start-up left for it; every later one counts.
  if (frames_drawn_ > 1) slowest_frame_ms_ = std::max(slowest_frame_ms_, static_cast<double>(now_ns() - frame_start) / 1e6);
  pacer_.frame_ended(frame_start, now_ns(), *deadline_);
}

void Shell::request_continuous() {
  if (in_frame_) {
    pacer_.ask_continuous();
  } else {
    repaint().now();
  }
}

RgbaImage read_framebuffer(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  RgbaImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4U)};
  std::vector<std::uint8_t> flipped(out.pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  // GL rows run bottom to top; the window's alpha is undefined, so every pixel is opaque.
  const std::size_t row = static_cast<std::size_t>(width) * 4U;
  for (int y = 0; y < height; ++y) {
    std::copy_n(flipped.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                out.pixels.data() + static_cast<std::size_t>(y) * row);
  }
  for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  return out;
}

ui::TextureId Shell::upload_rgba(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4U) {
    return 0;
  }
  SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  return tex;
}

void Shell::release(ui::TextureId texture) {
  if (texture == 0) return;
  const auto tex = static_cast<GLuint>(texture);
  glDeleteTextures(1, &tex);
}

std::expected<RgbaImage, ShellError> Shell::render_offscreen(FrameHandler& handler, int width, int height, int frames) {
  Impl& im = *impl_;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    return std::unexpected(ShellError{"offscreen size out of range"});
  }
  if (im.fbo.gen == nullptr) return std::unexpected(ShellError{"offscreen rendering is not available"});
  SDL_GL_MakeCurrent(im.window, im.gl);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  GLuint fbo = 0;
  im.fbo.gen(1, &fbo);
  im.fbo.bind(GL_FRAMEBUFFER, fbo);
  im.fbo.texture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  std::expected<RgbaImage, ShellError> result = std::unexpected(ShellError{"offscreen framebuffer is incomplete"});
  if (im.fbo.status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    for (int i = 0; i < std::max(frames, 1); ++i) frame(handler, width, height);
    result = read_framebuffer(width, height);
  }
  im.fbo.bind(GL_FRAMEBUFFER, 0);
  im.fbo.del(1, &fbo);
  glDeleteTextures(1, &tex);
  return result;
}

}  // namespace tarlumen::app::shell

namespace tarlumen::app::shell {

bool open_link(std::string_view url) {
  // Only web links: a file path or another scheme from a song's text must not open programs.
  const bool web = url.starts_with("https://") || url.starts_with("http://");
  if (!web || url.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) return false;
  return SDL_OpenURL(std::string(url).c_str()) == 0;
}

std::expected<void, ShellError> run(const WindowOptions& options, const CreateApp& create) {
  auto shell = Shell::open(options);
  if (!shell) return std::unexpected(shell.error());
  auto app = create(**shell);
  if (!app) return std::unexpected(app.error());
  (*shell)->run(**app);
  // The application goes before the window and its GL context.
  app->reset();
  return {};
}

}  // namespace tarlumen::app::shell
