// The performance overlay's look in a theme: what the frame hands the overlay to draw with.
#pragma once

#include "perf/perf_overlay.hpp"
#include "theme/choices.hpp"

namespace tarlumen::app {

// The theme's text, raised and strong border colours and the monospace text style.
perf::PerfLook perf_look(Theme theme);

}  // namespace tarlumen::app
