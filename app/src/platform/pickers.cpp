// Choosers through zenity or kdialog.
#include "platform/pickers.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"

extern char** environ;

namespace tarlumen::app::platform {
namespace {

// Shared by every chooser in the process and never reset.
std::atomic<bool> g_unavailable_logged{false};

// "mid" and "midi" with a space as separator give "*.mid *.midi".
std::string patterns(std::span<const std::string> extensions, std::string_view separator) {
  std::string out;
  for (const std::string& e : extensions) {
    if (!out.empty()) out += separator;
    out += "*.";
    out += e;
  }
  return out;
}

class DesktopPickers final : public Pickers {
 public:
  PickResult pick_file(std::span<const std::string> extensions) override {
    // Only "not available" moves on to the programs. A cancel in the portal is the user's answer,
    // and going on would open a second dialog.
    if (PickResult r = portal_choose(false, extensions); r.kind != PickKind::NotAvailable) return r;
    return first_available({zenity_file_argv(extensions), kdialog_file_argv(extensions)});
  }
  PickResult pick_folder() override {
    if (PickResult r = portal_choose(true, {}); r.kind != PickKind::NotAvailable) return r;
    return first_available({zenity_folder_argv(), kdialog_folder_argv()});
  }

 private:
  // Runs the commands in order and stops at the first that gives a choice or a cancel, so kdialog
  // starts only when zenity cannot.
  static PickResult first_available(const std::vector<std::vector<std::string>>& commands) {
    for (const auto& argv : commands) {
      PickResult r = run_chooser(argv);
      if (r.kind != PickKind::NotAvailable) return r;
    }
    return note_unavailable(PickResult::not_available());
  }
};

}  // namespace

std::shared_ptr<Pickers> native_pickers() { return std::make_shared<DesktopPickers>(); }

std::string filter_name(std::span<const std::string> extensions) {
  std::string out;
  for (const std::string& e : extensions) out += (out.empty() ? "" : ", ") + e;
  return out;
}

std::vector<std::string> zenity_file_argv(std::span<const std::string> extensions) {
  std::vector<std::string> argv{"zenity", "--file-selection"};
  // For "mid" and "midi" the argument is "--file-filter=mid, midi | *.mid *.midi": the shown name,
  // then the patterns. It needs no quoting, because no shell splits it.
  if (!extensions.empty()) argv.push_back("--file-filter=" + filter_name(extensions) + " | " + patterns(extensions, " "));
  return argv;
}

std::vector<std::string> zenity_folder_argv() { return {"zenity", "--file-selection", "--directory"}; }

std::vector<std::string> kdialog_file_argv(std::span<const std::string> extensions) {
  // The "." is the start folder. It is positional, so it has to stand before the filter.
  std::vector<std::string> argv{"kdialog", "--getopenfilename", "."};
  // kdialog takes the patterns first and the name second, the reverse of zenity: "*.mid
  // *.midi|mid, midi".
  if (!extensions.empty()) argv.push_back(patterns(extensions, " ") + "|" + filter_name(extensions));
  return argv;
}

std::vector<std::string> kdialog_folder_argv() { return {"kdialog", "--getexistingdirectory", "."}; }

PickResult run_chooser(const std::vector<std::string>& argv) {
  if (argv.empty()) return PickResult::not_available();
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return PickResult::not_available();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child in the order added: the write end becomes its standard output,
  // then both original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp wants pointers to mutable characters. They point into argv's own strings, which
  // outlive the call, and a null pointer must end the list.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its copy of the write end, or the read loop below would never see end
  // of file.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return PickResult::not_available();
  }
  std::string output;
  char buffer[4096];
  // Reads to end of file before waiting for the child; waiting first could block both sides once
  // the pipe is full. A read broken off by a signal is repeated, and any other error ends the loop
  // with what has arrived.
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  // Collects the child's exit status so that no zombie process remains.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // posix_spawnp reports a missing program through exit code 127 of the child on some systems.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return PickResult::not_available();
  // A chooser killed by a signal counts as a cancel too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return PickResult::cancelled();
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty() || !text::is_valid_utf8(output)) return PickResult::cancelled();
  return PickResult::chosen(std::move(output));
}

PickResult note_unavailable(PickResult result) {
  // The kind is tested first, so other results leave the flag alone. exchange returns the old
  // value, so just one caller logs even if several threads arrive together.
  if (result.kind == PickKind::NotAvailable && !g_unavailable_logged.exchange(true)) {
    log::warn(kPickersLogTarget, "no file chooser is available");
  }
  return result;
}

}  // namespace tarlumen::app::platform
