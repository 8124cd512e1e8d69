// The UI text of each failure the screens show: the storage kinds the interface tells apart and
// an internal error for a job that never answered or failed in a way of its own; a start that
// failed; a MIDI import or its track list that failed; a library folder that cannot be added.
#pragma once

#include "game/start_failure.hpp"
#include "library/import_error.hpp"
#include "library/root_error.hpp"
#include "theme/texts.hpp"
#include "workers/error.hpp"

namespace tarlumen::app {

Text error_text_key(const workers::WorkerError& error);

// The text of a failed start: the source, the stream, no audio.
Text start_error_text(game::StartFailure error);

// The dialog's line for a failed import or track-list read.
Text import_error_text(library::import::ImportError error);

// The folders dialog's status for a folder that cannot be added.
Text root_error_text(library::RootError error);

}  // namespace tarlumen::app
