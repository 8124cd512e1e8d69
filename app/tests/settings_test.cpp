// Profile settings: the stored text, the reader's accepted forms and errors, and sanitising.
#include "settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::app {
namespace {

// The reader returns default settings both for a failure and for a text that holds the defaults.
// This warning is what tells the two apart, so tests count it in both directions and it must match
// the logged message exactly.
constexpr std::string_view kUnreadable = "profile settings are unreadable, using defaults";

// The order of the members matters beyond this comparison: the array form that the reader also
// accepts assigns its elements by position in this same order. Moving a field changes the meaning
// of such an array.
constexpr std::string_view kDefaultsText =
    R"({"lang":"ru","theme":"dark","ui_scale":1.0,"fullscreen":false,"default_difficulty":"medium",)"
    R"("ignore_octave":null,"note_names":"letters","track_zoom":1.0,"input_device":null,)"
    R"("output_device":null,"gain_music":1.0,"gain_voice":1.0,"gain_metronome":0.8,)"
    R"("gain_effects":0.8,"monitor":false,"confidence_threshold":0.6,"wizard_done":false})";

TEST(SettingsJson, DefaultsAreWrittenByteExact) {
  EXPECT_EQ(settings::to_json(ProfileSettings{}), kDefaultsText);
}

TEST(SettingsJson, ReadingTheDefaultsTextGivesTheDefaultsWithoutWarning) {
  testing::LogCapture capture;
  EXPECT_EQ(settings::from_json(kDefaultsText), ProfileSettings{});
  EXPECT_EQ(capture.count(kUnreadable), 0U);
}

TEST(SettingsJson, UnreadableTextsGiveDefaultsWithAWarning) {
  // The long array holds 18 elements for 17 fields, so it is refused for its one surplus element.
  // A shorter array is fine, as AcceptedForms shows.
  const char* const cases[] = {
      "",                                  // empty text
      "   ",                               // only white space
      "null",                              // not an object or array
      "5",                                 // bare number
      R"("ru")",                           // bare string
      R"({"ui_scale":"5"})",               // wrong type for a float
      R"({"lang":"EN"})",                  // codes are lower case
      R"({"theme":"Dark"})",
      R"({"lang":"en","lang":"ru"})",      // duplicate key
      R"({"gain_voice":null})",            // null is not a float
      R"({"fullscreen":1})",               // booleans are only true/false
      R"({"theme":{"dark":1}})",           // object form needs a null value
      R"({"theme":{"dark":null,"light":null}})",
      R"({"input_device":5})",
      R"({"ignore_octave":"yes"})",
      R"({"lang":"en"} x)",                // trailing text
      R"({"lang":"en",})",                 // syntax error
      R"(["ru","dark",1,false,"medium",null,"letters",1,null,null,1,1,1,1,false,1,false,true])",
      "{\"input_device\":\"\xff\"}",       // invalid UTF-8 in a string
      "\xEF\xBB\xBF{}",                     // a byte-order mark is not white space
      R"({"fullscreen":1e999})",           // a huge number is still no boolean
      R"({"ui_scale":01e999})",            // nor does its size make a malformed number well formed
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // A new capture for each text, so that exactly one warning is required per case and none is
    // carried over from the one before.
    testing::LogCapture capture;
    EXPECT_EQ(settings::from_json(text), ProfileSettings{});
    const auto record = capture.once(kUnreadable);
    EXPECT_EQ(record.level, log::Level::Warn);
    EXPECT_EQ(record.target, "tarlumen_app::settings");
    // The wording of the error is left open; it just has to be there.
    EXPECT_FALSE(record.field("error").empty());
  }
}

TEST(SettingsJson, NoFieldSurvivesAnError) {
  testing::LogCapture capture;
  // lang is read before the bad gain; it must not survive.
  EXPECT_EQ(settings::from_json(R"({"lang":"en","wizard_done":true,"gain_voice":null})"), ProfileSettings{});
}

TEST(SettingsJson, AcceptedForms) {
  struct Case {
    const char* text;
    ProfileSettings expected;
  };
  // Starts from the defaults and applies a change, so a case names just the fields that differ,
  // and comparing whole objects also proves that the others kept their defaults.
  auto with = [](auto change) {
    ProfileSettings s;
    change(s);
    return s;
  };
  // Values of the right type but out of range are no error: a scale of 5 is cut to 2.0, a zoom of
  // 0.1 is raised to 0.5 and a confidence of -3 becomes 0. The difficulty is a plain string to the
  // reader, so "Hard" silently becomes "medium", whereas an unknown language or theme code makes
  // the whole text unreadable. An empty device name counts as no device. Duplicate keys inside an
  // unknown member are skipped with it.
  const Case cases[] = {
      {"[]", ProfileSettings{}},
      {" \t\r\n{}\n", ProfileSettings{}},
      {R"({"ui_scale":5})", with([](ProfileSettings& s) { s.ui_scale = 2.0F; })},
      {R"({"track_zoom":0.1,"confidence_threshold":-3})",
       with([](ProfileSettings& s) { s.track_zoom = 0.5F, s.confidence_threshold = 0.0F; })},
      {R"({"gain_music":1e300})", ProfileSettings{}},  // beyond a float: infinite, so the default
      {R"({"foo":[1,{"a":2}],"wizard_done":true})", with([](ProfileSettings& s) { s.wizard_done = true; })},
      {R"({"Lang":"en","foo":{"lang":"en","lang":"ru"}})", ProfileSettings{}},  // unknown keys skipped
      {R"({"default_difficulty":"Hard"})", ProfileSettings{}},
      {R"({"default_difficulty":"hard"})", with([](ProfileSettings& s) { s.default_difficulty = "hard"; })},
      {R"({"input_device":"","output_device":"Speakers"})",
       with([](ProfileSettings& s) { s.output_device = "Speakers"; })},
      {R"({"theme":{"high_contrast":null},"note_names":{"solfege":null}})",
       with([](ProfileSettings& s) { s.theme = Theme::HighContrast, s.note_names = NoteNames::Solfege; })},
      {R"({"ignore_octave":false,"monitor":true})",
       with([](ProfileSettings& s) { s.ignore_octave = false, s.monitor = true; })},
      {R"(["en","light"])", with([](ProfileSettings& s) { s.lang = Language::En, s.theme = Theme::Light; })},
      {R"(["ru","dark",1.5,true,"easy",true,"bars_only",2,"mic","out",0,0.5,1.5,0.25,true,0.9,true])",
       with([](ProfileSettings& s) {
         // Elements are matched by position, one for each of the 17 fields, so every field is
         // given here and a swapped pair would show.
         s.ui_scale = 1.5F, s.fullscreen = true, s.default_difficulty = "easy", s.ignore_octave = true;
         s.note_names = NoteNames::BarsOnly, s.track_zoom = 2.0F, s.input_device = "mic";
         s.output_device = "out", s.gain_music = 0.0F, s.gain_voice = 0.5F, s.gain_metronome = 1.5F;
         s.gain_effects = 0.25F, s.monitor = true, s.confidence_threshold = 0.9F, s.wizard_done = true;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::LogCapture capture;
    EXPECT_EQ(settings::from_json(c.text), c.expected);
    EXPECT_EQ(capture.count(kUnreadable), 0U);
  }
}

TEST(SettingsJson, NumbersBeyondTheDoubleRangeGiveOnlyTheirFieldsDefault) {
  testing::LogCapture capture;
  // 1e999 is well-formed JSON but exceeds the range of a double. Unlike a wrong type, it costs
  // just its own field: the language before it and the flag after it both survive.
  const ProfileSettings scale = settings::from_json(R"({"lang":"en","ui_scale":1e999,"wizard_done":true})");
  EXPECT_EQ(scale.lang, Language::En);
  EXPECT_TRUE(scale.wizard_done);
  EXPECT_EQ(scale.ui_scale, 1.0F);

  // 1 followed by 400 zeros overflows through its digits alone, without an exponent, so looking
  // for large exponents would not be enough to catch it.
  const std::string huge_mantissa = "1" + std::string(400, '0') + ".5";
  const ProfileSettings gains =
      settings::from_json(R"({"gain_music":-1e400,"gain_voice":)" + huge_mantissa + R"(,"monitor":true})");
  EXPECT_TRUE(gains.monitor);
  // The overflowing -1e400 gives the default 1.0, not the lower bound 0 that a finite negative
  // gain is cut to.
  EXPECT_EQ(gains.gain_music, 1.0F);
  EXPECT_EQ(gains.gain_voice, 1.0F);

  // The same holds for the array form, here with a capital E and a plus sign; the element after
  // the number must still land in `fullscreen`.
  const ProfileSettings array = settings::from_json(R"(["en","dark",1E+999,true])");
  EXPECT_EQ(array.lang, Language::En);
  EXPECT_EQ(array.ui_scale, 1.0F);
  EXPECT_TRUE(array.fullscreen);

  // Inside strings and unknown members nothing changes; a tiny number is simply 0.
  const ProfileSettings others =
      settings::from_json(R"({"foo":[1e999,{"1e999":-1e999}],"input_device":"1e999\"1e999","gain_effects":1e-400})");
  // The escaped quote in the middle must not be taken for the end of the string, or the second
  // 1e999 would be treated as a number and the name altered.
  EXPECT_EQ(others.input_device, "1e999\"1e999");
  EXPECT_EQ(others.gain_effects, 0.0F);

  EXPECT_EQ(capture.count(kUnreadable), 0U);
}

TEST(SettingsJson, DeepNestingIsRefusedNotOverflowed) {
  // The brackets sit in an unknown member, so values that are merely skipped count towards the
  // depth limit too. A parser that recursed once per level without a limit could exhaust the stack
  // here.
  const std::string deep = R"({"foo":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  testing::LogCapture capture;
  EXPECT_EQ(settings::from_json(deep), ProfileSettings{});
  EXPECT_EQ(capture.count(kUnreadable), 1U);

  // The limit must leave room for ordinary nesting: a depth of 100 is still read, including the
  // member after it.
  const std::string shallow = R"({"foo":)" + std::string(100, '[') + std::string(100, ']') + R"(,"monitor":true})";
  EXPECT_TRUE(settings::from_json(shallow).monitor);
}

TEST(SettingsJson, FloatsUseTheShortestFormWithAFraction) {
  ProfileSettings s;
  s.ui_scale = 1.25F;
  s.track_zoom = 2.0F;
  // The text must be made from the float itself. Widened to double first, 0.1F would come out as
  // 0.10000000149011612. Whole numbers keep a fraction, so 2 is written as 2.0.
  s.gain_music = 0.1F;
  s.gain_voice = 0.0F;
  s.confidence_threshold = 0.33333334F;
  const std::string text = settings::to_json(s);
  EXPECT_NE(text.find(R"("ui_scale":1.25,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("track_zoom":2.0,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("gain_music":0.1,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("gain_voice":0.0,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("confidence_threshold":0.33333334,)"), std::string::npos) << text;
}

TEST(SettingsJson, StringsAreEscapedAndValidUtf8) {
  ProfileSettings s;
  s.input_device = std::string("a\"b\\c\b\t\n\f\r\x01\x1f\x7f Микрофон");
  // 0xff cannot occur in UTF-8, and 0xc3 starts a two-byte sequence that the following space
  // breaks off. Each of them becomes one U+FFFD.
  s.output_device = std::string("bad \xff\xc3 end");
  const std::string text = settings::to_json(s);
  EXPECT_NE(text.find(R"("input_device":"a\"b\\c\b\t\n\f\r\u0001\u001f)"
                      "\x7f Микрофон\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"output_device\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD end\""), std::string::npos) << text;

  // The written text reads back: the invalid bytes became U+FFFD instead of losing every field.
  const ProfileSettings back = settings::from_json(text);
  // The valid name comes back unchanged, while the replaced bytes of the other cannot be
  // recovered.
  EXPECT_EQ(back.input_device, s.input_device);
  EXPECT_EQ(back.output_device, "bad \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(SettingsJson, NonFiniteValuesAreWrittenAsTheirDefaultsSoNothingElseIsLost) {
  ProfileSettings s{};
  s.lang = Language::En;
  s.input_device.emplace("USB mic");  // g++ 12 warns wrongly on assigning a literal to an empty optional here
  s.wizard_done = true;
  // JSON has no form for NaN or infinity. Writing null in their place would not do either, since
  // the reader refuses null for a float and would then drop the language, the device and
  // everything else.
  s.gain_music = std::numeric_limits<float>::quiet_NaN();
  s.ui_scale = std::numeric_limits<float>::infinity();
  s.gain_effects = -std::numeric_limits<float>::infinity();
  s.track_zoom = 9.0F;
  const std::string text = settings::to_json(s);
  EXPECT_NE(text.find(R"("ui_scale":1.0,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("gain_music":1.0,)"), std::string::npos) << text;

  testing::LogCapture capture;
  const ProfileSettings back = settings::from_json(text);
  EXPECT_EQ(capture.count(kUnreadable), 0U);
  EXPECT_EQ(back.lang, Language::En);
  EXPECT_EQ(back.input_device, "USB mic");
  EXPECT_TRUE(back.wizard_done);
  EXPECT_EQ(back.gain_music, 1.0F);
  EXPECT_EQ(back.ui_scale, 1.0F);
  // Negative infinity gives the default 0.8, not the lower bound 0, while the finite zoom of 9 is
  // cut to its upper bound of 2.
  EXPECT_EQ(back.gain_effects, 0.8F);
  EXPECT_EQ(back.track_zoom, 2.0F);
}

TEST(SettingsJson, SanitisedValuesRoundTrip) {
  ProfileSettings a;
  a.lang = Language::En;
  a.theme = Theme::HighContrast;
  a.ui_scale = 1.7F;
  a.fullscreen = true;
  a.default_difficulty = "hard";
  a.ignore_octave = false;
  a.note_names = NoteNames::Solfege;
  a.track_zoom = 0.55F;
  a.input_device = "Built-in \"Mic\"\n";
  a.output_device = "Наушники";
  // Just below the upper bound of 1.5: rounding in the writer or the reader would break the exact
  // comparison. The gain of 1e-7 below tests the same for a very small value.
  a.gain_music = 1.4999999F;
  a.gain_voice = 1e-7F;
  a.gain_metronome = 0.123456789F;
  a.gain_effects = 1.5F;
  a.monitor = true;
  a.confidence_threshold = 0.7F;
  a.wizard_done = true;

  // Holds values that sanitising replaces: the gain becomes 1.0, the difficulty "medium", and the
  // empty device name no device.
  ProfileSettings nan_case;
  nan_case.gain_voice = std::numeric_limits<float>::quiet_NaN();
  nan_case.default_difficulty = "extreme";
  nan_case.output_device = "";

  for (const ProfileSettings& raw : {a, nan_case, ProfileSettings{}}) {
    const ProfileSettings clean = ProfileSettings::sanitize(raw);
    // Reading returns an equal object just for sanitised settings, so the clean copy is compared,
    // not the raw one.
    EXPECT_EQ(settings::from_json(settings::to_json(clean)), clean);
    // Equal texts show that `to_json` sanitises by itself, so a caller need not do so before
    // saving.
    EXPECT_EQ(settings::to_json(raw), settings::to_json(clean));
  }
}

TEST(Settings, SanitizeBringsEveryFieldIntoRange) {
  ProfileSettings s;
  // Finite numbers move to the nearest bound: this 0.5 becomes 1.0, a gain of -1 becomes 0, and
  // gains of 2 and 7 become 1.5. NaN and infinity have no nearest bound worth keeping and take the
  // field's own default, such as 0.8 for the metronome but 1.0 for the zoom.
  s.ui_scale = 0.5F;
  s.track_zoom = std::numeric_limits<float>::quiet_NaN();
  s.gain_music = -1.0F;
  s.gain_voice = 2.0F;
  s.gain_metronome = std::numeric_limits<float>::quiet_NaN();
  s.gain_effects = 7.0F;
  s.confidence_threshold = std::numeric_limits<float>::infinity();
  s.default_difficulty = "MEDIUM";
  s.input_device = "";
  // Only the empty string means no device. Names are not trimmed, so a single space is kept as a
  // name.
  s.output_device = " ";
  const ProfileSettings c = ProfileSettings::sanitize(s);
  EXPECT_EQ(c.ui_scale, 1.0F);
  EXPECT_EQ(c.track_zoom, 1.0F);
  EXPECT_EQ(c.gain_music, 0.0F);
  EXPECT_EQ(c.gain_voice, 1.5F);
  EXPECT_EQ(c.gain_metronome, 0.8F);
  EXPECT_EQ(c.gain_effects, 1.5F);
  EXPECT_EQ(c.confidence_threshold, 0.6F);
  EXPECT_EQ(c.default_difficulty, "medium");
  EXPECT_EQ(c.input_device, std::nullopt);
  EXPECT_EQ(c.output_device, " ");
}

TEST(Settings, CodesAndDebugNames) {
  // Two sets of names exist side by side: `code` gives the lower-case text that is stored,
  // `debug_name` the enumerator's spelling, as used in log fields. They must not be swapped,
  // because the lookup from a code is case-sensitive and gives no value for "Light".
  EXPECT_EQ(code(Theme::HighContrast), "high_contrast");
  EXPECT_EQ(code(NoteNames::BarsOnly), "bars_only");
  EXPECT_EQ(code(Language::En), "en");
  EXPECT_EQ(debug_name(Theme::HighContrast), "HighContrast");
  EXPECT_EQ(debug_name(Language::Ru), "Ru");
  EXPECT_EQ(settings::theme_from_code("light"), Theme::Light);
  EXPECT_EQ(settings::theme_from_code("Light"), std::nullopt);
  EXPECT_TRUE(english(Language::En));
  EXPECT_FALSE(english(Language::Ru));
}

}  // namespace
}  // namespace tarlumen::app
