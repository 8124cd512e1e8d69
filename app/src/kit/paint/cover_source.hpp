// The cover cache as the cover tiles use it: ask for a song's cover each frame it is drawn.
#pragma once

#include "tarlumen/core/cover_source.hpp"

namespace tarlumen::app::kit {

using tarlumen::CoverSource;

}  // namespace tarlumen::app::kit
