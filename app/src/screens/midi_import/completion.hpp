// What a successful MIDI import leaves to the main thread: the songs folder becomes a library
// folder, the library is scanned again and the user hears of the new song.
#pragma once

namespace tarlumen::app {
class App;
}

namespace tarlumen::app::screens::midi_import {

inline constexpr const char* kLogTarget = "tarlumen_app::screens::midi_import";

// Posts the songs folder as a root (absolute and normalised like every stored root) before the
// scan restarts, so the scan's first database request already sees it; then the toast. A songs
// folder that cannot be stored as a root is logged, the scan still restarts, and the toast says
// the library could not be updated.
void finish_import(App& app);

}  // namespace tarlumen::app::screens::midi_import
