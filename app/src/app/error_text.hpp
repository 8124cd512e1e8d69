// The UI text of each worker failure: the storage kinds the interface tells apart, and an
// internal error for a job that never answered or failed in a way of its own.
#pragma once

#include "theme/texts.hpp"
#include "workers/error.hpp"

namespace tarlumen::app {

Text error_text_key(const workers::WorkerError& error);

}  // namespace tarlumen::app
