// UI text table: both languages complete, the product name, the plural runs and the places
// where one English word has several Russian ones.
#include "theme/texts.hpp"

#include <gtest/gtest.h>

#include "tarlumen/core/text.hpp"

namespace tarlumen::app {
namespace {

TEST(Texts, EveryIdHasANonEmptyValidTextInBothLanguages) {
  for (std::uint16_t id = 0; id < theme::kTextIdCount; ++id) {
    SCOPED_TRACE(id);
    for (const bool en : {true, false}) {
      const std::string_view t = tr(en, id);
      EXPECT_FALSE(t.empty());
      EXPECT_TRUE(text::is_valid_utf8(t));
      EXPECT_EQ(t.find('\0'), std::string_view::npos);
      // No placeholders and no straight quotes: values and quotes are added by callers.
      EXPECT_EQ(t.find('{'), std::string_view::npos) << t;
      EXPECT_EQ(t.find('"'), std::string_view::npos) << t;
      EXPECT_EQ(t.find("%s"), std::string_view::npos) << t;
      EXPECT_EQ(text::trim(t), t) << "no surrounding spaces: " << t;
    }
  }
  EXPECT_TRUE(tr(true, theme::kTextIdCount).empty());
}

TEST(Texts, ProductNameAndLongestText) {
  EXPECT_EQ(tr(true, 0), "Tarlumen");
  EXPECT_EQ(tr(false, 0), "Tarlumen");
  EXPECT_NE(tr(false, 8).find("Tarlumen"), std::string_view::npos);
  EXPECT_EQ(tr(true, 137).size(), 191U);
  EXPECT_EQ(tr(false, 137).size(), 318U);
  EXPECT_TRUE(tr(false, 137).ends_with("это нормально"));
  EXPECT_TRUE(tr(true, 137).ends_with("which is fine"));
  EXPECT_EQ(tr(Language::En, 306), "Home");
  EXPECT_EQ(tr(Language::Ru, 306), "Главная");
}

TEST(Texts, OneEnglishWordCanHaveSeveralRussianOnes) {
  EXPECT_EQ(tr(true, 193), "Quit");
  EXPECT_EQ(tr(true, 196), "Quit");
  EXPECT_EQ(tr(true, 297), "Quit");
  EXPECT_EQ(tr(false, 193), "Выход");
  EXPECT_EQ(tr(false, 196), "Выйти");
  EXPECT_EQ(tr(false, 297), "Выход");
  EXPECT_EQ(tr(true, 3), "OK");
  EXPECT_EQ(tr(true, 204), "OK");
  EXPECT_EQ(tr(false, 3), "ОК");
  EXPECT_EQ(tr(false, 204), "Неплохо");
}

TEST(Texts, PluralRunsHoldOneFewMany) {
  struct Run {
    std::uint16_t first;
    const char* en_one;
    const char* en_many;
    const char* ru[3];
  };
  const Run runs[] = {
      {324, "semitone", "semitones", {"полутон", "полутона", "полутонов"}},
      {327, "cent", "cents", {"цент", "цента", "центов"}},
      {341, "day", "days", {"день", "дня", "дней"}},
      {344, "repeat", "repeats", {"повтор", "повтора", "повторов"}},
  };
  for (const Run& r : runs) {
    EXPECT_EQ(tr(true, r.first), r.en_one);
    EXPECT_EQ(tr(true, r.first + 1), r.en_many);
    EXPECT_EQ(tr(true, r.first + 2), r.en_many);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tr(false, static_cast<std::uint16_t>(r.first + k)), r.ru[k]);
  }
}

TEST(Texts, UnfinishedActionsUseTheEllipsisInBothLanguages) {
  for (std::uint16_t id = 0; id < theme::kTextIdCount; ++id) {
    const bool en_dots = tr(true, id).ends_with("…");
    EXPECT_EQ(tr(false, id).ends_with("…"), en_dots) << id << " " << tr(false, id);
    EXPECT_EQ(tr(false, id).find("..."), std::string_view::npos) << id;
  }
}

}  // namespace
}  // namespace tarlumen::app
