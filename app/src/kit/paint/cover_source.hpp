// The cover cache as the cover tiles use it: ask for a song's cover each frame it is drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/painter.hpp"

namespace tarlumen::app::kit {

class CoverSource {
 public:
  virtual ~CoverSource() = default;
  // The loaded texture of the song's cover for this path, marked as used this frame; none while
  // it is unknown, pending or failed (an unknown song or a changed path is queued for loading).
  virtual std::optional<ui::TextureId> request(std::int64_t song_id, std::string_view cover_path) = 0;
};

}  // namespace tarlumen::app::kit
