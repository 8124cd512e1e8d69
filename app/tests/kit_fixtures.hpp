// Small builders shared by the kit painter tests: songs from note lists, trails, shape queries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/paint/session_view.hpp"
#include "tarlumen/core/song.hpp"
#include "ui/recording_painter.hpp"

namespace tarlumen::app::kit_test {

// Builds valid song data and scorer output in a few words, so that painter tests can state just
// the values they care about, and filters recorded shapes. Notes are gathered into phrases and
// phrases into a track, each through the real create functions.
inline core::Note note(double start, double duration, std::uint8_t midi, core::NoteKind kind = core::NoteKind::Normal,
                       std::string syllable = "la") {
  return core::Note{std::move(syllable), start, duration, kind, midi};
}

// The result is unwrapped without a check, so pass only notes that Phrase::create accepts.
inline core::Phrase phrase(std::vector<core::Note> notes) { return core::Phrase::create(std::move(notes)).value(); }

inline core::Track track(std::vector<std::vector<core::Note>> phrases) {
  std::vector<core::Phrase> out;
  for (auto& p : phrases) out.push_back(phrase(std::move(p)));
  return core::Track::create(std::move(out)).value();
}

// A note scorer's target as the lane reads it: indices, scored flag and frame counts.
inline scoring::NoteTarget target(std::uint32_t phrase, std::uint32_t note, bool scored, std::uint32_t expected_frames,
                                  std::uint32_t hit_frames) {
  // Fields not set here keep the defaults of the type.
  scoring::NoteTarget t;
  t.phrase_index = phrase;
  t.note_index = note;
  t.scored = scored;
  t.expected_frames = expected_frames;
  t.frames.hit_frames = hit_frames;
  return t;
}

// The grade is taken as given, not worked out from the pitch, and no target is set.
inline scoring::TrailPoint voiced(double t, float midi, scoring::PitchGrade grade = scoring::PitchGrade::Hit) {
  scoring::TrailPoint p;
  p.voiced = true;
  p.sung_midi = midi;
  p.grade = grade;
  p.time_s = t;
  return p;
}

inline std::vector<ui::Shape> of(const ui::RecordingPainter& painter, ui::ShapeKind kind) { return painter.of_kind(kind); }

// Shapes drawn in one colour.
inline std::vector<ui::Shape> coloured(const ui::RecordingPainter& painter, ui::ShapeKind kind, theme::Colour c) {
  std::vector<ui::Shape> out;
  for (const ui::Shape& s : painter.shapes) {
    if (s.kind != kind) continue;
    // Outlines keep their colour in the stroke, the other kinds in the shape itself; reading the
    // wrong field would miss them.
    const bool stroke = kind == ui::ShapeKind::Polyline || kind == ui::ShapeKind::RectStroke ||
                        kind == ui::ShapeKind::CircleStroke;
    if ((stroke ? s.stroke.colour : s.colour) == c) out.push_back(s);
  }
  return out;
}

}  // namespace tarlumen::app::kit_test
