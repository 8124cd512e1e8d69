// Program entry: parse the command line, resolve and create the data folder, start logging,
// then run the chosen mode. Exit codes: 0 success, 1 start-up failure, 2 command-line error.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/app_window.hpp"
#include "app/audio_port.hpp"
#include "app/exit_code.hpp"
#include "console_tuner/console_tuner.hpp"
#include <SDL.h>

#include "platform/cli.hpp"
#include "platform/logging.hpp"
#include "platform/paths.hpp"
#include "platform/session_bus.hpp"
#include "shell/shell.hpp"
#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/storage/storage.hpp"
#include "platform/version.hpp"
#include "shell/window_icon.hpp"

namespace {

using namespace tarlumen;
using namespace tarlumen::app;

constexpr const char* kTarget = "tarlumen";

// The platform this build runs on, as the start-up log names it.
constexpr std::string_view kOsName = "linux";

// Writes all of the text; the OS error when the stream refused it.
std::error_code write_text(std::FILE* stream, std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (std::fflush(stream) == 0 && written) return {};
  return std::error_code(errno != 0 ? errno : EIO, std::system_category());
}

// Messages name paths, devices and the user's own arguments; their control characters are
// written as escapes so that nothing printed can act on the terminal.
int command_line_error(const std::string& message) {
  std::string out = "tarlumen: " + text::escape_controls(message) + "\n";
  out += platform::kUsage;
  out += '\n';
  write_text(stderr, out);
  return 2;
}

// Start-up failure: logged once logging runs, always printed; exit code 1.
int startup_failure(const std::string& chain, bool logging_started) {
  if (logging_started) log::error(kTarget, "startup failed", {{"error", chain}});
  write_text(stderr, "tarlumen: " + text::escape_controls(chain) + "\n");
  return 1;
}

// Without a display SDL falls back to its offscreen driver and would run an invisible window
// forever; a windowed run needs a real one, so only on-screen drivers are allowed unless the
// user chose a driver.
void require_a_display() {
#if defined(__linux__)
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen == nullptr || *chosen == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland,kmsdrm");
#endif
}

#if !defined(_WIN32)
// The window system's layer turns SIGTERM into an ordinary close request, so the closing
// steps and the on-exit saves run; SIGHUP and SIGQUIT take the same way.
void close_like_sigterm(int) { std::raise(SIGTERM); }
#endif

// SIGHUP (the terminal that started the program closed) and SIGQUIT close the window like
// SIGTERM; a write to a closed pipe or socket fails with EPIPE instead of ending the process.
void install_signal_handling() {
#if !defined(_WIN32)
  std::signal(SIGPIPE, SIG_IGN);
  for (const int sig : {SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    // A signal the user chose to ignore (nohup, a background job) stays ignored, as SIGTERM does.
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = close_like_sigterm;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const auto start_time = std::chrono::steady_clock::now();
  // Before any thread exists: no D-Bus client may launch a bus from a worker thread later.
  const auto bus_address = platform::settle_session_bus();
  install_signal_handling();

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = platform::parse_command_line(args);
  if (!parsed) return command_line_error(parsed.error());
  platform::CommandLine cli = std::move(*parsed);

  if (cli.mode == platform::RunMode::Version || cli.mode == platform::RunMode::Help) {
    const std::string text =
        cli.mode == platform::RunMode::Version ? "tarlumen " + std::string(platform::version()) + "\n" : std::string(platform::kUsage) + "\n";
    if (const auto error = write_text(stdout, text)) {
      return startup_failure("cannot write to standard output: " + error.message(), false);
    }
    return 0;
  }

  auto data = platform::paths::data_dir(cli.data_dir, platform::paths::process_env("TARLUMEN_DATA_DIR"));
  if (!data) return startup_failure(data.error().chain(), false);
  const platform::paths::DataPaths data_paths = std::move(*data);

  platform::logging::init(data_paths.logs);
  log::info(kTarget, "app starting", {{"version", platform::version()}, {"os", kOsName}});
  if (bus_address == platform::kNoSessionBus) {
    log::debug(kTarget, "no session bus in the environment, none is launched");
  } else if (bus_address) {
    log::debug(kTarget, "session bus found", {{"address", *bus_address}});
  }

  if (cli.mode == platform::RunMode::ConsoleTuner) {
    // Only an error returns; Ctrl+C ends the process.
    const auto tuned = console_tuner::run();
    return startup_failure(tuned ? std::string("the console tuner ended") : tuned.error().message(), true);
  }

  auto storage = storage::Storage::open(data_paths.db);
  if (!storage) return startup_failure("cannot open the database: " + storage.error().message(), true);
  if (log::enabled(log::Level::Info, kTarget)) {
    const auto schema = storage->schema_version();
    if (!schema) return startup_failure(schema.error().message(), true);
    log::info(kTarget, "database opened", {{"schema_version", *schema}});
  }

  shell::WindowOptions options;
  options.title = "Tarlumen";
  options.width = static_cast<int>(cli.window.width);
  options.height = static_cast<int>(cli.window.height);
  options.min_width = static_cast<int>(platform::kWindowMin.width);
  options.min_height = static_cast<int>(platform::kWindowMin.height);
  const shell::RgbaImage icon = shell::window_icon();
  if (icon.width == shell::kWindowIconSize && icon.height == shell::kWindowIconSize) {
    options.icon = &icon;
    log::debug(kTarget, "window icon set", {{"width", icon.width}, {"height", icon.height}});
  } else {
    log::warn(kTarget, "the window icon is not usable, starting without it", {{"error", "unexpected size"}});
  }
  ExitCodeCell exit_code;

  require_a_display();
  auto opened = shell::Shell::open(options);
  if (!opened) return startup_failure(opened.error().message(), true);
  shell::Shell& window = **opened;
  {
    AppFrameHandler handler(create_app(window,
                                       StartupState{data_paths, std::move(*storage), start_time, cli.options,
                                                    cli.screenshot, exit_code},
                                       service_audio_starter()));
    window.run(handler);
  }
  return exit_code.get();
}
