// A song's cover as the code that draws it asks for it: the library's cover cache answers, the
// cover tiles ask, and neither knows the other's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarlumen/core/texture_id.hpp"

namespace tarlumen {

class CoverSource {
 public:
  virtual ~CoverSource() = default;
  // The loaded texture of the song's cover for this path, marked as used this frame; none while
  // it is unknown, pending or failed (an unknown song or a changed path is queued for loading).
  virtual std::optional<TextureId> request(std::int64_t song_id, std::string_view cover_path) = 0;
};

}  // namespace tarlumen
