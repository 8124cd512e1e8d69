// Native file and folder choosers. Each call blocks the frame until the user closes the
// chooser and gives the chosen path, a cancel, or "not available" when this desktop has no
// chooser we can start. On Linux the fallback chooser is zenity or else kdialog, started directly with
// an argument vector (never through a shell) and read from its standard output. The desktop
// portal's chooser comes first when one answers on the session bus.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarlumen::app::platform {

inline constexpr const char* kPickersLogTarget = "tarlumen_app::platform";

enum class PickKind : std::uint8_t { Chosen, Cancelled, NotAvailable };

struct PickResult {
  PickKind kind = PickKind::Cancelled;
  std::string path;  // Chosen only

  static PickResult chosen(std::string path) { return {PickKind::Chosen, std::move(path)}; }
  static PickResult cancelled() { return {PickKind::Cancelled, {}}; }
  static PickResult not_available() { return {PickKind::NotAvailable, {}}; }
};

class Pickers {
 public:
  virtual ~Pickers() = default;
  // A file with one of `extensions` (without dots, e.g. "mid"); empty: any file.
  virtual PickResult pick_file(std::span<const std::string> extensions) = 0;
  virtual PickResult pick_folder() = 0;
};

// The desktop's choosers.
std::shared_ptr<Pickers> native_pickers();

// The desktop portal's chooser on the session bus; "not available" when no portal answers.
PickResult portal_choose(bool directory, std::span<const std::string> extensions);

// The one filter's shown name: the extensions joined by ", " ("mid, midi").
std::string filter_name(std::span<const std::string> extensions);

// The command lines, program first.
std::vector<std::string> zenity_file_argv(std::span<const std::string> extensions);
std::vector<std::string> zenity_folder_argv();
std::vector<std::string> kdialog_file_argv(std::span<const std::string> extensions);
std::vector<std::string> kdialog_folder_argv();

// Starts `argv` found on PATH and waits for it: exit 0 with a line on stdout is the path (a
// path that is not UTF-8 counts as a cancel), any other exit a cancel; a program that cannot
// be started is "not available".
PickResult run_chooser(const std::vector<std::string>& argv);

// "Not available" logs its warning once per run; afterwards (and for the other kinds) it
// passes the result through.
PickResult note_unavailable(PickResult result);

}  // namespace tarlumen::app::platform
