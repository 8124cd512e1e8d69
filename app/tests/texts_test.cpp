// UI text table: both languages complete, the names mapped to the table's numbers, the product
// name, the plural runs and the places where one English word has several Russian ones.
#include "theme/texts.hpp"

#include <gtest/gtest.h>

#include "tarlumen/core/text.hpp"

namespace tarlumen::app {
namespace {

// Checks the UI text table through tr(), which takes a Text value and either a bool, true for
// English, or a Language. Two tests walk the ids from 0 to kTextIdCount - 1 through text_at to
// check rules that hold for each entry, while the others pin chosen entries by name. Plural forms
// are reached by an offset from the first name of a run, so the order of the rows matters as much
// as their wording.
Text text_at(std::uint16_t id) { return static_cast<Text>(id); }

TEST(Texts, EveryIdHasANonEmptyValidTextInBothLanguages) {
  for (std::uint16_t id = 0; id < theme::kTextIdCount; ++id) {
    SCOPED_TRACE(id);
    for (const bool en : {true, false}) {
      const std::string_view t = tr(en, text_at(id));
      EXPECT_FALSE(t.empty());
      EXPECT_TRUE(text::is_valid_utf8(t));
      // A string_view can hold a NUL, which would cut the text short wherever it is passed on as a
      // C string.
      EXPECT_EQ(t.find('\0'), std::string_view::npos);
      // No placeholders and no straight quotes: values and quotes are added by callers.
      EXPECT_EQ(t.find('{'), std::string_view::npos) << t;
      EXPECT_EQ(t.find('"'), std::string_view::npos) << t;
      EXPECT_EQ(t.find("%s"), std::string_view::npos) << t;
      EXPECT_EQ(text::trim(t), t) << "no surrounding spaces: " << t;
    }
  }
  // Pins the table's size, so adding or removing a row means changing this number as well. Valid
  // ids run from 0 to 411.
  EXPECT_EQ(theme::kTextIdCount, 412);
  // Id 412 is the first one past the end and gives an empty text.
  EXPECT_TRUE(tr(true, text_at(theme::kTextIdCount)).empty());
}

// The names stand for the table's numbers, which other documents cite: the generator keeps
// each name on its row.
TEST(Texts, NamesMapToTheirNumbers) {
  struct Case {
    Text text;
    std::uint16_t id;
    // Null means that only the number is checked here; the long text of row 137 is checked by size
    // and ending in another test.
    const char* english;
  };
  // Wording alone can't tell some rows apart: "Quit" stands at 193, 196 and 297. The number check
  // catches a name that has slipped to another row with the same English text.
  const Case cases[] = {
      {Text::tarlumen, 0, "Tarlumen"},
      {Text::ok, 3, "OK"},
      {Text::internal_error, 6, "Internal error. See the log for details"},
      {Text::database_too_new, 8, "The database was created by a newer version of Tarlumen. Update the app"},
      {Text::songs, 12, "Songs"},
      {Text::audio_unavailable, 23, "The audio device is unavailable"},
      {Text::default_devices_used, 24, "The saved audio device was not found, using the default device"},
      {Text::library_not_updated, 56, "The library could not be updated"},
      {Text::calibrate_same_output, 137, nullptr},
      {Text::no_microphone_check_settings, 163, "No microphone found. Check the input device in the settings"},
      {Text::quit_game, 193, "Quit"},
      {Text::quit_attempt_confirm, 196, "Quit"},
      {Text::judge_ok, 204, "OK"},
      {Text::easy, 212, "Easy"},
      {Text::quit_exercise, 297, "Quit"},
      {Text::home, 306, "Home"},
      {Text::microphone_ready, 307, "Microphone ready"},
      {Text::audio_starting, 311, "Audio is starting…"},
      {Text::audio_settings, 312, "Audio settings"},
      {Text::semitone, 324, "semitone"},
      {Text::cent, 327, "cent"},
      {Text::day, 341, "day"},
      {Text::repeat, 344, "repeat"},
      {Text::pause_esc, 410, "Pause (Esc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(static_cast<std::uint16_t>(c.text), c.id);
    if (c.english != nullptr) {
      EXPECT_EQ(tr(true, c.text), c.english);
    }
  }
  // text_after counts rows: easy is 212, so two further is 214, which has to be hard.
  EXPECT_EQ(theme::text_after(Text::easy, 2), Text::hard);
}

TEST(Texts, ProductNameAndLongestText) {
  EXPECT_EQ(tr(true, Text::tarlumen), "Tarlumen");
  EXPECT_EQ(tr(false, Text::tarlumen), "Tarlumen");
  EXPECT_NE(tr(false, Text::database_too_new).find("Tarlumen"), std::string_view::npos);
  // size() counts UTF-8 bytes, not characters. A Cyrillic letter takes two bytes, which adds to
  // the length of the Russian text.
  EXPECT_EQ(tr(true, Text::calibrate_same_output).size(), 191U);
  EXPECT_EQ(tr(false, Text::calibrate_same_output).size(), 318U);
  EXPECT_TRUE(tr(false, Text::calibrate_same_output).ends_with("это нормально"));
  EXPECT_TRUE(tr(true, Text::calibrate_same_output).ends_with("which is fine"));
  EXPECT_EQ(tr(Language::En, Text::home), "Home");
  EXPECT_EQ(tr(Language::Ru, Text::home), "Главная");
}

TEST(Texts, OneEnglishWordCanHaveSeveralRussianOnes) {
  EXPECT_EQ(tr(true, Text::quit_game), "Quit");
  EXPECT_EQ(tr(true, Text::quit_attempt_confirm), "Quit");
  EXPECT_EQ(tr(true, Text::quit_exercise), "Quit");
  EXPECT_EQ(tr(false, Text::quit_game), "Выход");
  EXPECT_EQ(tr(false, Text::quit_attempt_confirm), "Выйти");
  EXPECT_EQ(tr(false, Text::quit_exercise), "Выход");
  EXPECT_EQ(tr(true, Text::ok), "OK");
  EXPECT_EQ(tr(true, Text::judge_ok), "OK");
  // The expected letters are Cyrillic, so they differ in bytes from the Latin "OK" of the English
  // text.
  EXPECT_EQ(tr(false, Text::ok), "ОК");
  EXPECT_EQ(tr(false, Text::judge_ok), "Неплохо");
}

TEST(Texts, PluralRunsHoldOneFewMany) {
  struct Run {
    Text first;
    const char* en_one;
    const char* en_many;
    // Forms in row order, as used with 1, 2 and 5: 1 полутон, 2 полутона, 5 полутонов.
    const char* ru[3];
  };
  const Run runs[] = {
      {Text::semitone, "semitone", "semitones", {"полутон", "полутона", "полутонов"}},
      {Text::cent, "cent", "cents", {"цент", "цента", "центов"}},
      {Text::day, "day", "days", {"день", "дня", "дней"}},
      {Text::repeat, "repeat", "repeats", {"повтор", "повтора", "повторов"}},
  };
  for (const Run& r : runs) {
    EXPECT_EQ(tr(true, r.first), r.en_one);
    EXPECT_EQ(tr(true, theme::text_after(r.first, 1)), r.en_many);
    // English has one plural, so it fills both the second and the third row. That lets the same
    // offset serve both languages.
    EXPECT_EQ(tr(true, theme::text_after(r.first, 2)), r.en_many);
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(tr(false, theme::text_after(r.first, k)), r.ru[k]);
  }
}

TEST(Texts, UnfinishedActionsUseTheEllipsisInBothLanguages) {
  for (std::uint16_t id = 0; id < theme::kTextIdCount; ++id) {
    const bool en_dots = tr(true, text_at(id)).ends_with("…");
    // Compares the two answers, so an ellipsis in just one of the languages fails whichever one it
    // is.
    EXPECT_EQ(tr(false, text_at(id)).ends_with("…"), en_dots) << id << " " << tr(false, text_at(id));
    EXPECT_EQ(tr(false, text_at(id)).find("..."), std::string_view::npos) << id;
  }
}

}  // namespace
}  // namespace tarlumen::app
