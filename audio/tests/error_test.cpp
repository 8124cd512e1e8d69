// AudioError texts and diagnostic forms; bus names.
#include "tarlumen/audio/error.hpp"

#include <gtest/gtest.h>

#include "tarlumen/audio/rt/render.hpp"
#include "tarlumen/audio/shared.hpp"

namespace tarlumen::audio {
namespace {

TEST(AudioError, Texts) {
  struct Case {
    AudioError error;
    const char* text;
  };
  // The message rounds the seconds to the nearest whole number: 2000.4 gives 2000 and 1800.6 gives
  // 1801.
  const Case cases[] = {
      {AudioError::open("a.mp3"), "audio file cannot be opened: a.mp3"},
      {AudioError::unsupported_format("midi"), "audio format is not supported: midi"},
      {AudioError::decode("bad packet"), "audio decoding failed: bad packet"},
      {AudioError::too_long(2000.4, 1800), "audio file is too long: 2000 s, limit 1800 s"},
      {AudioError::too_long(1800.6, 1800), "audio file is too long: 1801 s, limit 1800 s"},
      {AudioError::device_not_found("sdl:USB"), "audio device not found: sdl:USB"},
      {AudioError::no_default_device("input"), "no default input device"},
      {AudioError::stream("closed"), "audio stream error: closed"},
      {AudioError::resample("ratio"), "resampler error: ratio"},
      {AudioError::invalid_param("clip must have channels and a sample rate"),
       "invalid parameter: clip must have channels and a sample rate"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.error.message(), k.text);
  // The diagnostic form keeps the unrounded 2000.4 that the message hides, and text payloads are
  // shown in quotes.
  EXPECT_EQ(AudioError::too_long(2000.4, 1800).debug_string(), "TooLong { seconds: 2000.4, limit: 1800 }");
  EXPECT_EQ(AudioError::stream("x").debug_string(), "Stream(\"x\")");
}

TEST(AudioNames, BusesCommandsAndEvents) {
  EXPECT_EQ(bus_name(Bus::Metronome), "Metronome");
  EXPECT_EQ(default_bus_gain(Bus::Voice), 0.5f);
  // A command with fields prints them by name, with the bus as its name and not a number; one
  // without fields, such as Play below, prints its bare name.
  EXPECT_EQ(RenderCommand(RenderCommand::ScheduleClip{2, Bus::Effects, 48000}).debug_string(),
            "ScheduleClip { clip: 2, bus: Effects, song_frame: 48000 }");
  EXPECT_EQ(RenderCommand(RenderCommand::Play{}).debug_string(), "Play");
  // The extra parentheses are needed: the preprocessor would otherwise split the braced list at
  // its commas into separate macro arguments.
  EXPECT_EQ((TransportEvent{TransportEventKind::Stalled, 10, 20}).debug_string(),
            "TransportEvent { kind: Stalled, device_frame: 10, song_frame: 20 }");
}

}  // namespace
}  // namespace tarlumen::audio
