// The song folders dialog's state and its two follow-ups on the main thread: storing a folder
// that the check accepted, and removing one. Both end by reading the root list again and
// restarting the library scan, so the song list follows the new set of folders. Nothing here
// waits: the database thread and the task pool answer through the dialog's slots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/roots.hpp"
#include "library/state.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app {
class App;
}

namespace tarlumen::app::screens::library {

using RootsLoad = app::library::LibraryLoad<std::vector<std::string>>;

struct FoldersDialog {
  RootsLoad roots;                                                  // the stored roots, in storage order
  std::optional<workers::TaskHandle<app::library::RootCheck>> add_task;  // the running folder check
  std::string path_text;                                            // the folder path field
  std::optional<Text> status;                                       // under the path row: a failed check
  bool focus_request = true;                                        // the path field takes the focus next
  bool from_top = true;  // the root list starts at its top when first drawn, whatever an earlier opening scrolled
  std::uint32_t path_field = 0;                                     // the path field's widget id, once drawn

  // A new dialog whose root list is being read.
  static FoldersDialog open(App& app);

  // Starts the check of a typed or picked folder; an earlier check is dropped unread.
  void start_add(std::string path, App& app);

  // Stores a checked root (a root already stored keeps its first time), reads the roots again
  // and restarts the scan. A failed insert comes back as a toast through App::pending_replies.
  static void apply_added_root(std::string root, RootsLoad& roots, App& app);

  // Deletes a root (one already gone is no error), reads the roots again and restarts the scan;
  // its songs leave the list when the restarted scan has applied.
  static void remove_root(std::string root, RootsLoad& roots, App& app);
};

}  // namespace tarlumen::app::screens::library
