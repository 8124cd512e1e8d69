// JSON song format: the written layout (golden text), read-back, number forms, media paths,
// and the reader's checks in their order.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
#include "tarlumen/formats/json.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::formats {
namespace {

using testing::bytes_of;

// No test here creates this folder; it serves only as the path that media paths are made relative
// to or joined onto.
const std::filesystem::path kFolder = "/songs/kalinka";

// A song picked to reach the writer's special cases: quotes, a backslash and control characters in
// strings, optional fields both set and absent, a duration small enough for exponent form, and a
// second track with neither name nor phrases. kGolden is its exact output, so a change here needs
// the same change there.
core::Song golden_song() {
  core::SongMeta meta;
  meta.title = "Калинка";
  meta.artist = "A \"quoted\" \\ name";
  meta.language = "ru";
  meta.year = 2001;
  meta.bpm = 120.0;
  // Media paths are full paths in the Song; only the written file holds them relative to the
  // folder.
  meta.cover = kFolder / "covers" / "c.jpg";
  // The second note starts at 0.25, exactly where the first ends. Touching notes are allowed,
  // overlapping ones are not.
  std::vector<core::Note> notes = {{"Ка", 0.0, 0.25, core::NoteKind::Normal, 60},
                                   {"\t\x01", 0.25, 1e-6, core::NoteKind::Golden, 62}};
  auto lead = core::Track::create({*core::Phrase::create(notes)});
  lead->name = "Lead";
  auto song = core::Song::create(meta, kFolder / "audio" / "song.mp3", {*lead, core::Track()});
  // The first stem is the instrumental, left out so that the writer has to emit null for it, and
  // the second is the vocals.
  return std::move(*song).with_stems(std::nullopt, kFolder / "v.ogg");
}

constexpr std::string_view kGolden = R"({
  "format": "tarlumen",
  "version": 1,
  "meta": {
    "title": "Калинка",
    "artist": "A \"quoted\" \\ name",
    "language": "ru",
    "genre": null,
    "year": 2001,
    "cover": "covers/c.jpg",
    "background": null,
    "bpm": 120.0
  },
  "audio": "audio/song.mp3",
  "instrumental": null,
  "vocals": "v.ogg",
  "tracks": [
    {
      "name": "Lead",
      "phrases": [
        {
          "notes": [
            {
              "start": 0.0,
              "duration": 0.25,
              "midi": 60,
              "kind": "normal",
              "syllable": "Ка"
            },
            {
              "start": 0.25,
              "duration": 1e-6,
              "midi": 62,
              "kind": "golden",
              "syllable": "\t\u0001"
            }
          ]
        }
      ]
    },
    {
      "name": null,
      "phrases": []
    }
  ]
})";

TEST(JsonWrite, GoldenLayout) {
  const auto text = json::write_song(golden_song(), kFolder);
  ASSERT_TRUE(text) << text.error().message();
  // A byte-for-byte comparison, so a change in indentation, key order or number form fails here.
  EXPECT_EQ(*text, kGolden);
}

TEST(JsonWrite, ReadBackGivesTheSameSong) {
  const core::Song song = golden_song();
  const auto back = json::read_song(bytes_of(*json::write_song(song, kFolder)), kFolder);
  ASSERT_TRUE(back) << back.error().message();
  // Full equality holds although video and gap have no key in kGolden, because golden_song()
  // leaves both at their defaults.
  EXPECT_EQ(*back, song);
  EXPECT_EQ(back->meta().video, std::nullopt);
  EXPECT_EQ(back->meta().gap, 0.0);
  // The same folder written with a trailing separator makes no difference.
  EXPECT_EQ(*json::write_song(song, "/songs/kalinka/"), kGolden);
}

// A number is written with the fewest digits that read back as the same double, so 0.1 + 0.2 needs
// 17 digits. Whole numbers get ".0", and negative zero loses its sign. The cases put the change to
// exponent form between 1e-5 and 1e-6 at the small end and at 1e16 at the large end. JSON has no
// NaN or infinity, so both become null.
TEST(JsonWrite, NumberForms) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0.0"},       {-0.0, "0.0"},     {120.0, "120.0"},      {0.25, "0.25"},  {1e-5, "0.00001"},
      {1e-6, "1e-6"},     {2.5e-7, "2.5e-7"}, {1e16, "1e+16"},       {-1.5, "-1.5"},  {123456.789, "123456.789"},
      {9999999999999998.0, "9999999999999998.0"}, {1.5e300, "1.5e+300"}, {0.1 + 0.2, "0.30000000000000004"},
      {std::nan(""), "null"}, {-INFINITY, "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(json::number_text(value), text) << text;
}

// Floats need their own shortest form: 0.1F widened to double would come out as
// 0.10000000149011612 instead of 0.1.
TEST(JsonWrite, NumberFormsInSinglePrecision) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0F, "0.0"},   {-3.0F, "-3.0"},     {12.5F, "12.5"},   {0.1F, "0.1"},
      {-0.2F, "-0.2"}, {1e-5F, "0.00001"},  {1e-6F, "1e-6"},   {16777216.0F, "16777216.0"},
      {1.0F / 3.0F, "0.33333334"},          {NAN, "null"},     {INFINITY, "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(json::number_text(value), text) << text;
}

TEST(JsonWrite, MediaPathsMustLieInsideTheFolder) {
  // Builds a song with one note, so that the audio path is the only thing that differs between the
  // cases.
  const auto song_with_audio = [](std::filesystem::path audio) {
    std::vector<core::Note> notes = {{"", 0.0, 1.0, core::NoteKind::Normal, 60}};
    return *core::Song::create({}, audio, {*core::Track::create({*core::Phrase::create(notes)})});
  };
  // The message gives only the last path component, so the user's folder layout does not end up in
  // error texts.
  EXPECT_EQ(json::write_song(song_with_audio("/elsewhere/x.mp3"), kFolder).error().message(),
            "unsafe path in song file: x.mp3");
  // "/songs/kalinka-2" begins with the same characters as the folder but lies outside it, so a
  // plain string prefix test would wrongly accept this path.
  EXPECT_EQ(json::write_song(song_with_audio("/songs/kalinka-2/x.mp3"), kFolder).error().message(),
            "unsafe path in song file: x.mp3");
  // The folder itself is refused too, since no relative file path would be left to write.
  EXPECT_EQ(json::write_song(song_with_audio(kFolder), kFolder).error().message(), "unsafe path in song file: kalinka");
  // A ".." is refused, whereas the "." in the next case is simply dropped.
  EXPECT_TRUE(json::write_song(song_with_audio(kFolder / ".." / "x.mp3"), kFolder).error().is<FormatError::UnsafePath>());
  EXPECT_EQ(*json::relative_media_path(kFolder / "." / "sub" / "a.ogg", kFolder), "sub/a.ogg");
  EXPECT_EQ(*json::relative_media_path("a.ogg", ""), "a.ogg");
}

// A minimal valid document with one note; `note` replaces the note's object.
std::string doc(std::string_view note = R"({"start": 1.5, "duration": 0.5, "midi": 60, "kind": "normal"})",
                std::string_view meta = R"({"title": "t", "artist": "a"})", std::string_view extra = "") {
  // The whole document is one line, so the columns expected in the tests depend on this exact
  // text: with the default meta and no extra, the note begins at column 112. Adding even one space
  // here shifts them. A non-empty extra goes before "meta" and must end with a comma and a space.
  return std::string(R"({"format": "tarlumen", "version": 1, )") + std::string(extra) + R"("meta": )" + std::string(meta) +
         R"(, "tracks": [{"phrases": [{"notes": [)" + std::string(note) + "]}]}]}";
}

std::expected<core::Song, FormatError> read(std::string_view text, const std::filesystem::path& folder = kFolder) {
  return json::read_song(bytes_of(text), folder);
}

// Returns a fixed text when the document loads, so that a case expected to fail shows up as a
// plain mismatch and error() is not called on a good result.
std::string error_text(std::string_view text) {
  const auto r = read(text);
  return r ? "(no error)" : r.error().message();
}

// Each object may also be written as an array of its values in field order: the document as
// format, version, meta, audio, instrumental, vocals, tracks, and a note as start, duration, midi,
// kind, syllable. Trailing optional values may be left out, as the syllable is in the first note
// and most of the meta fields are here.
TEST(JsonRead, MinimalAndPositionalForms) {
  const auto song = read(doc());
  ASSERT_TRUE(song) << song.error().message();
  const auto& note = song->main_track().phrases()[0].notes()[0];
  EXPECT_EQ(note, (core::Note{"", 1.5, 0.5, core::NoteKind::Normal, 60}));
  EXPECT_EQ(song->meta().bpm, std::nullopt);

  const auto positional = read(R"(["tarlumen", 1, ["t", "a", "ru"], "a.mp3", null, null,
                                  [[null, [[[[1.5, 0.5, 60, "normal"], [2, 1, 62, "rap", "la"]]]]]]])");
  ASSERT_TRUE(positional) << positional.error().message();
  EXPECT_EQ(positional->meta().language, "ru");
  EXPECT_EQ(positional->audio(), kFolder / "a.mp3");
  const auto& notes = positional->main_track().phrases()[0].notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], (core::Note{"", 1.5, 0.5, core::NoteKind::Normal, 60}));
  // The integers 2 and 1 are accepted where seconds are expected and read as 2.0 and 1.0.
  EXPECT_EQ(notes[1], (core::Note{"la", 2.0, 1.0, core::NoteKind::Rap, 62}));
}

TEST(JsonRead, ErrorTable) {
  // Longer than the 120 characters that shorten keeps, to show that text quoted from the file is
  // cut in messages.
  const std::string long_kind(200, 'k');
  struct Case {
    std::string input;
    std::string expected;  // the whole message, or its start when it ends with "…at"
  };
  // The cases also fix the order of the checks. A version 2 document without meta reports the
  // missing field, so structure is checked before the version. A pitch of 256 does not fit the 0
  // to 255 field and fails in parsing with a position, while 128 parses and is refused later by
  // the song rules without one. Columns count from 1 and usually name the last character read:
  // "note" fills columns 112 to 117, and the error says 117. A byte order mark is an error here,
  // unlike in text songs.
  const std::vector<Case> cases = {
      {doc().replace(12, 8, "Tarlumen"), "invalid song JSON: not a tarlumen file"},
      {R"({"format": "tarlumen", "version": 2})", "invalid song JSON: missing field `meta` at line 1 column 36"},
      {doc().replace(doc().find("1,"), 1, "2"), "unsupported song format version 2"},
      {doc().replace(doc().find("1,"), 1, "1.0"),
       "invalid song JSON: invalid type: floating point `1.0`, expected an integer from 0 to 4294967295 at line 1 column 37"},
      {doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": "Normal"})"),
       "invalid song JSON: unknown note kind: Normal"},
      {doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": ")" + long_kind + "\"}"),
       "invalid song JSON: unknown note kind: " + std::string(120, 'k') + "…"},
      {doc(R"({"start": 21599, "duration": 1.5, "midi": 60, "kind": "normal"})"),
       "invalid song JSON: note ends after 21600 seconds"},
      {doc(R"({"start": -1, "duration": 0.5, "midi": 60, "kind": "normal"})"),
       "note start -1 is not a finite non-negative number"},
      {doc(R"({"start": 1, "duration": 0, "midi": 60, "kind": "normal"})"),
       "note duration 0 is not a finite positive number"},
      {doc(R"({"start": 1, "duration": 1, "midi": 128, "kind": "normal"})"), "midi pitch 128 is out of range 0..=127"},
      {doc(R"({"start": 1, "duration": 1, "midi": 256, "kind": "normal"})"),
       "invalid song JSON: invalid value: integer `256`, expected an integer from 0 to 255 at line 1 column 150"},
      {doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": "normal", "syllable": null})"),
       "invalid song JSON: invalid type: null, expected a string at line 1 column 185"},
      {doc(R"({"start": 1, "start": 2, "duration": 1, "midi": 60, "kind": "normal"})"),
       "invalid song JSON: duplicate field `start` at line 1 column 131"},
      {doc(R"({"start": 1, "duration": 1, "midi": 60})"),
       "invalid song JSON: missing field `kind` at line 1 column 150"},
      {doc(R"([1.5, 0.5, 60])"), "invalid song JSON: invalid length 3, expected struct NoteDto with 5 elements at line 1 column 125"},
      {doc(R"([1.5, 0.5, 60, "normal", "", 1])"), "invalid song JSON: trailing characters at line 1 column 141"},
      {doc(R"("note")"), "invalid song JSON: invalid type: string \"note\", expected struct NoteDto at line 1 column 117"},
      {doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": "normal"})", R"(["t"])"),
       "invalid song JSON: invalid length 1, expected struct MetaDto with 8 elements at line 1 column 50"},
      {doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": "normal"})", R"({"title": "t", "artist": "a", "year": 65536})"),
       "invalid song JSON: invalid value: integer `65536`, expected an integer from 0 to 65535 or null at line 1 column 88"},
      {R"({"format": "tarlumen", "version": 1, "meta": {"title": "t", "artist": "a"}, "tracks": {}})",
       "invalid song JSON: invalid type: map, expected a sequence at line 1 column 86"},
      {"\xEF\xBB\xBF" + doc(), "invalid song JSON: expected value at line 1 column 1"},
      {doc() + "\n x", "invalid song JSON: trailing characters at line 2 column 2"},
      {doc() + std::string("\0", 1), "invalid song JSON: trailing characters at line 1 column 179"},
      {"{\"format\": \"tarl", "invalid song JSON: EOF while parsing a string at line 1 column 17"},
      {"", "invalid song JSON: EOF while parsing a value at line 1 column 1"},
      {doc().replace(doc().find("\"t\""), 3, "\"\xFF\""),
       "invalid song JSON: invalid UTF-8 or control character in string at line 1 column 57"},
      {doc().replace(doc().find("\"t\""), 3, R"("\udc00")"),
       "invalid song JSON: lone surrogate in \\u escape at line 1 column 63"},
      {doc().replace(doc().find("\"t\""), 3, R"("\ud800x")"),
       "invalid song JSON: invalid surrogate in \\u escape at line 1 column 57"},
      {R"({"format": "tarlumen", "version": 1, "meta": {"title": "t", "artist": "a"}, "tracks": []})",
       "song has no notes"},
      {R"({"format": "tarlumen", "version": 1, "meta": {"title": "t", "artist": "a"}, "tracks": [{"phrases": [{"notes": []}]}]})",
       "song has no notes"},
      {doc(R"({"start": 2, "duration": 1, "midi": 60, "kind": "normal"}, {"start": 1, "duration": 0.5, "midi": 60, "kind": "normal"})"),
       "notes are not ordered or overlap at index 1"},
      {doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": "normal"})", R"({"title": "t", "artist": "a"})",
           R"("audio": "../x.mp3", )"),
       "unsafe path in song file: ../x.mp3"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(c.input), c.expected) << c.input;
}

TEST(JsonRead, ValuesThatLoad) {
  // 21599 + 1 ends exactly at the limit of 21600 seconds and passes; the error table has 1.5 in
  // its place, which ends at 21600.5 and fails.
  EXPECT_TRUE(read(doc(R"({"start": 21599, "duration": 1, "midi": 60, "kind": "normal"})")));
  // Negative zero equals zero, so it passes the non-negative check on the start.
  EXPECT_TRUE(read(doc(R"({"start": -0.0, "duration": 1, "midi": 60, "kind": "normal"})")));
  // Whitespace may follow the document; anything else there is reported as trailing characters.
  EXPECT_TRUE(read(doc() + "\n\n \t\r\n"));
  // The return type is deduced by value, so the bpm is copied out before the temporary song is
  // destroyed.
  const auto bpm_of = [](std::string_view bpm) {
    return read(doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": "normal"})",
                    R"({"title": "t", "artist": "a", "bpm": )" + std::string(bpm) + "}"))
        ->meta()
        .bpm;
  };
  // A bpm that is not positive counts as absent and does not fail the load. 1e-400 below
  // underflows to zero and ends the same way.
  EXPECT_EQ(bpm_of("0"), std::nullopt);
  EXPECT_EQ(bpm_of("-120"), std::nullopt);
  EXPECT_EQ(bpm_of("null"), std::nullopt);
  EXPECT_EQ(bpm_of("120"), 120.0);
  EXPECT_EQ(bpm_of("1e-400"), std::nullopt);
}

TEST(JsonRead, UnknownKeysAreSkippedAtEveryLevel) {
  // The key "x" appears twice on purpose: repeated unknown keys are fine, while a repeated known
  // key such as "start" is an error. The inner "format": 5 must not be taken for the document's
  // own format. The text ends in a comma and a space so that it can stand before the known keys of
  // each object.
  const std::string unknown = R"("x": {"a": [1, {"b": null}], "format": 5}, "x": [[]], )";
  const std::string text = R"({)" + unknown + R"("format": "tarlumen", "version": 1, "meta": {)" + unknown +
                           R"("title": "t", "artist": "a"}, "tracks": [{)" + unknown + R"("name": "  ", "phrases": [{)" +
                           unknown + R"("notes": [{)" + unknown +
                           R"("start": 1, "duration": 1, "midi": 60, "kind": "normal", "syllable": " la"}]}]}]})";
  const auto song = read(text);
  ASSERT_TRUE(song) << song.error().message();
  EXPECT_EQ(song->main_track().name, std::nullopt);  // a blank name means none
  // The leading space of a syllable is kept, as is the space around a name that is not blank,
  // checked below.
  EXPECT_EQ(song->main_track().phrases()[0].notes()[0].syllable, " la");

  const auto named = read(R"({"format": "tarlumen", "version": 1, "meta": {"title": "t", "artist": "a"},
      "tracks": [{"name": " Anna ", "phrases": [{"notes": [[1, 1, 60, "normal"]]}]}]})");
  EXPECT_EQ(named->main_track().name, " Anna ");
}

TEST(JsonRead, NestingDepthLimit) {
  const auto nested = [](std::size_t depth) {
    // The document object is level 1 and the unknown value adds `depth - 1` levels.
    return doc(R"({"start": 1, "duration": 1, "midi": 60, "kind": "normal"})", R"({"title": "t", "artist": "a"})",
               "\"deep\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + ", ");
  };
  // The limit is inclusive: depth 128 means the document plus 127 arrays.
  EXPECT_TRUE(read(nested(128)));
  // The brackets start at column 46, so column 172 is the 127th of them, at level 128, the last
  // one within the limit.
  EXPECT_EQ(error_text(nested(129)), "invalid song JSON: nesting deeper than 128 levels at line 1 column 172");
  // Far deeper than any stack would allow with recursion.
  EXPECT_TRUE(read(nested(1000000)).error().is<FormatError::InvalidJson>());
}

// The 20001 notes also have an invalid kind, yet the error is about their number, so the count is
// checked before any note is converted.
TEST(JsonRead, NoteCountLimitComesBeforeNoteChecks) {
  const auto with_notes = [](std::size_t n, std::string_view kind) {
    std::string notes;
    for (std::size_t i = 0; i < n; ++i) {
      if (i) notes += ",";
      // Each note starts at i and lasts one second, so the notes touch without overlapping, and
      // the 20000th ends at 20000 seconds, inside the 21600 limit. The accepted case therefore
      // depends on the count alone.
      notes += "[" + std::to_string(i) + ", 1, 60, \"" + std::string(kind) + "\"]";
    }
    return doc(notes);
  };
  EXPECT_TRUE(read(with_notes(20000, "normal")));
  EXPECT_EQ(error_text(with_notes(20001, "bad")), "too many notes: limit 20000");
}

// An unsafe cover is dropped with a log entry and the song still loads, whereas an unsafe audio
// path fails the whole read, as the error table shows. The background's doubled backslash is a
// JSON escape for a single one, which becomes a slash.
TEST(JsonRead, MediaPaths) {
  tarlumen::testing::LogCapture capture;
  const auto song = read(doc(R"([1, 1, 60, "normal"])",
                             R"({"title": "t", "artist": "a", "cover": "../x.jpg", "background": "img\\bg.png"})",
                             R"("audio": "a.mp3", "instrumental": "stems/i.ogg", "vocals": null, )"));
  ASSERT_TRUE(song) << song.error().message();
  EXPECT_EQ(song->meta().cover, std::nullopt);
  EXPECT_EQ(song->meta().background, kFolder / "img/bg.png");
  EXPECT_EQ(song->audio(), kFolder / "a.mp3");
  EXPECT_EQ(song->instrumental(), kFolder / "stems/i.ogg");
  EXPECT_EQ(song->vocals(), std::nullopt);
  // once() looks up the single entry for the dropped path; its field names the JSON key, so the
  // log tells which image was ignored.
  EXPECT_EQ(capture.once("unsafe path in song json dropped").field("field"), "cover");
  EXPECT_EQ(capture.once("song json parsed").field("notes"), "1");
}

TEST(JsonRead, TooLarge) {
  // One byte over the limit of 20 * 1024 * 1024. The content is only spaces, which would be a
  // syntax error if parsed, so the size message shows that the length is checked first.
  std::vector<std::uint8_t> big(json::kMaxFileBytes + 1, ' ');
  EXPECT_EQ(json::read_song(big, kFolder).error().message(), "file is too large: 20971521 bytes, limit 20971520");
}

}  // namespace
}  // namespace tarlumen::formats
