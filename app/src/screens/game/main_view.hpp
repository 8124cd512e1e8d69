// What the singer looks at during an attempt: the header (title, live score, statistics), the
// note lane with its keys and popups, the lyrics and the progress row. The rules that decide
// what is shown are plain functions so they can be checked without drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/navigation.hpp"
#include "screens/game/game_screen.hpp"
#include "theme/choices.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens::game {

// The header's right side by its width: wide from 450 px, narrow under 270 px.
enum class HudForm : std::uint8_t { Narrow, Medium, Wide };
HudForm hud_form(float width);

// "×1" up to a combo of 10, "×1.5" for 11 to 25, "×2" from 26.
std::string_view multiplier_text(std::uint32_t combo);

// Where a phrase popup stands: its opacity and its row's y below the lane top; none once faded.
struct PopupPlace {
  float alpha = 0.0F;
  float y_offset = 0.0F;
};
std::optional<PopupPlace> popup_place(double song_time, double popup_time, std::size_t k);

// The phrase being sung and the next one (binary search over phrase ends); no current phrase
// when the song time is not finite, every phrase ended, or the phrase starts more than 4 s later.
kit::LyricCursor lyric_cursor(const core::Track& track, double song_time);

// Elapsed and total time of the progress row.
struct ProgressSpan {
  double elapsed = 0.0;
  double total = 0.0;
};
ProgressSpan song_progress_span(const core::Song& song, std::optional<double> audio_length_s, double song_time);

// The song time the view shows: the session's while it runs, paused or ended; while loading a
// song's start offset (a finite value above 0), else 0.
double shown_song_time(const GameSession& session);

// The lane's note names: an exercise never shows bars only.
NoteNames lane_note_names(NoteNames setting, bool exercise);

struct MainViewInput {
  const GameScreen* screen = nullptr;
  Language lang = Language::En;
  NoteNames note_names = NoteNames::Letters;
};

struct MainViewOutput {
  std::optional<PauseAction> action;  // QuitRequest (back) or Pause
  std::uint64_t visible_notes = 0;
};

MainViewOutput main_view(ui::Ui& ui, const MainViewInput& input);

// Header parts, also drawn alone by the pictures.
std::optional<PauseAction> header_left(ui::Ui& ui, const GameSession& session, Language lang);
void title_block(ui::Ui& ui, std::string_view title, std::string_view subtitle);
std::optional<PauseAction> hud(ui::Ui& ui, const GameSession& session, Language lang);
bool pause_button(ui::Ui& ui, bool running, Language lang);

}  // namespace tarlumen::app::screens::game
