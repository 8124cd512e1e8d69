// Checks shared by the fuzz targets: what every song a reader returns must satisfy, and that
// writing it to the JSON format and reading it back gives the same tracks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <source_location>

#include "tarlumen/core/log.hpp"
#include "tarlumen/core/text.hpp"
#include "tarlumen/formats/error.hpp"
#include "tarlumen/formats/json.hpp"

namespace tarlumen::formats::fuzz {

inline void require(bool condition, std::source_location where = std::source_location::current()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
  std::abort();
}

inline void silence_logs() {
  static const bool done = [] {
    log::set_sinks({});
    return true;
  }();
  (void)done;
}

inline void check_track(const core::Track& track) {
  double previous_end = -1;
  for (const auto& phrase : track.phrases()) {
    require(!phrase.notes().empty());
    for (const auto& note : phrase.notes()) {
      require(std::isfinite(note.start) && note.start >= 0);
      require(std::isfinite(note.duration) && note.duration > 0);
      require(note.start + note.duration <= 21600);
      require(note.midi <= 127);
      require(note.start >= previous_end - 1e-6);
      previous_end = note.start + note.duration;
    }
  }
}

// Whether a media path reads back as itself: the reader trims white space around the whole
// path text, so a path whose text begins or ends with a blank (a last name "x.mp3 ") comes back
// without it.
inline bool survives(const std::optional<std::filesystem::path>& media, const std::filesystem::path& folder) {
  if (!media) return true;
  const auto relative = json::relative_media_path(*media, folder);
  return relative && text::trim(*relative).size() == relative->size();
}

inline void check_round_trip(const core::Song& song, const std::filesystem::path& folder) {
  std::size_t notes = 0;
  for (const auto& track : song.tracks()) {
    check_track(track);
    for (const auto& p : track.phrases()) notes += p.notes().size();
  }
  require(notes > 0 && notes <= kMaxNotes);
  const auto text = json::write_song(song, folder);
  require(text.has_value());
  const auto back = json::read_song({reinterpret_cast<const std::uint8_t*>(text->data()), text->size()}, folder);
  require(back.has_value());
  require(back->tracks() == song.tracks());
  require(back->meta().title == song.meta().title);
  if (survives(song.audio(), folder)) require(back->audio() == song.audio());
}

}  // namespace tarlumen::formats::fuzz
