// The dialog's pure parts: titles from file names, the default track, row texts
// and the file-dialog filter.
#include <algorithm>

#include "kit/format.hpp"
#include "screens/midi_import/midi_import.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::app::screens::midi_import {

// Holds the dialog's logic that needs no drawing: it turns file names and track data into
// suggestions and row texts, and wraps the chooser. The functions share no state and work only
// from their arguments. A name is split at its first " - ", so "A - B - C.mid" gives artist "A"
// and title "B - C".
std::pair<std::string, std::string> MidiImportScreen::default_title(std::string_view midi_path) {
  // stem() keeps ".name" and ".." whole and drops only the last extension otherwise.
  const std::string name = text::to_valid_utf8(std::filesystem::path(midi_path).filename().stem().string());
  const auto dash = name.find(" - ");
  if (dash != std::string::npos) {
    const auto artist = text::trim(std::string_view(name).substr(0, dash));
    const auto title = text::trim(std::string_view(name).substr(dash + 3));
    if (!artist.empty() && !title.empty()) return {std::string(artist), std::string(title)};
  }
  // When either side of the dash is blank the whole name becomes the title: " - Song" yields "-
  // Song" and no artist.
  return {std::string(), std::string(text::trim(name))};
}

std::optional<std::size_t> MidiImportScreen::default_track(std::span<const MidiTrackInfo> tracks) {
  // Only tracks with notes take part, so a lyrics-only control track is never chosen.
  const MidiTrackInfo* best = nullptr;
  for (const auto& track : tracks) {
    if (track.note_count == 0) continue;
    // Pairs compare lyrics first and note count second, so 40 notes with lyrics beat 300 without;
    // the >= lets a later equal track win.
    if (best == nullptr || std::pair(track.has_lyrics, track.note_count) >= std::pair(best->has_lyrics, best->note_count)) {
      best = &track;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->index;
}

std::string track_row_text(const MidiTrackInfo& track, Language lang, NoteNames names) {
  const auto name = track.name ? text::trim(*track.name) : std::string_view();
  // Indexes count from 0 and the shown number from 1, so index 1 reads "2. ".
  std::string row = std::to_string(track.index + 1) + ". ";
  row += name.empty() ? tr(lang, Text::track) : name;
  row += " — ";
  row += tr(lang, Text::notes_count);
  row += ": " + std::to_string(track.note_count);
  if (track.range) row += ", " + kit::note_range_text(names, track.range->first, track.range->second);
  if (track.has_lyrics) {
    row += ", ";
    row += tr(lang, Text::has_lyrics);
  }
  return row;
}

platform::PickResult pick_file(std::span<const std::string_view> extensions, const OpenFileDialog& dialog) {
  if (!dialog) return platform::PickResult::not_available();
  FileFilter filter;
  for (const auto extension : extensions) {
    // The separator goes in only after the first extension, giving "mid, midi".
    if (!filter.name.empty()) filter.name += ", ";
    filter.name += extension;
    filter.extensions.emplace_back(extension);
  }
  platform::PickResult chosen = dialog(filter);
  if (chosen.kind == platform::PickKind::Chosen && !text::is_valid_utf8(chosen.path)) {
    return platform::PickResult::cancelled();
  }
  return chosen;
}

}  // namespace tarlumen::app::screens::midi_import
