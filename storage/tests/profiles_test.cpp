// Profiles: the name rule, duplicates, cascades, read repairs, progress, settings, app state.
#include <functional>

#include "support.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::storage {
namespace {

using testing::error_of;
using Profiles = testing::StorageTest;

// Appends the unit whole, so a multi-byte character such as "Я" is never split. A count of zero or
// less gives an empty string.
std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// A plain TEST without the fixture, since check_name needs no database.
TEST(ProfileName, TrimsUnicodeWhiteSpaceAndCountsCodePoints) {
  // Forty code points but 80 bytes in UTF-8, so a limit counted in bytes would refuse this name.
  const std::string forty = repeat("Я", 40);
  struct Case {
    std::string given;
    std::optional<std::string> expected;  // none: refused
  };
  // Counting must follow trimming: two spaces, forty letters and one ideographic space make 43
  // code points, yet the name is accepted at 40. One more letter gives 41 and is refused. Text
  // made only of white space trims to nothing and is refused like the empty string.
  const Case cases[] = {
      {"  Анна  ", "Анна"},
      {"\t\u3000Ivan\u00a0\u2028", "Ivan"},
      {"Anna Maria", "Anna Maria"},  // inner spaces stay
      {forty, forty},
      {"  " + forty + "\u3000", forty},
      {forty + "Я", std::nullopt},
      {"", std::nullopt},
      {"   \t\t  ", std::nullopt},
      {"\u3000\u3000", std::nullopt},
      {"\u0085\u1680\u2000\u200a\u2029\u202f\u205f", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const auto checked = profiles::check_name(c.given);
    if (c.expected) {
      // ASSERT leaves the test on failure, so the dereference below never touches a result that
      // holds an error.
      ASSERT_TRUE(checked) << checked.error().message();
      EXPECT_EQ(*checked, *c.expected);
    } else {
      EXPECT_EQ(error_of(checked), StorageError::invalid("profile name"));
    }
  }
}

TEST_F(Profiles, NewProfileReadsBackWithDefaults) {
  // The capture has to exist before the call whose log line is looked up further down.
  tarlumen::testing::LogCapture capture;
  const auto created = db().create_profile("  Anna  ", 1234);
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ(created->name, "Anna");
  EXPECT_EQ(created->created_at, 1234);
  EXPECT_EQ(created->settings_json, "{}");
  EXPECT_EQ(created->xp_total, 0U);
  EXPECT_EQ(created->streak, StreakState{});
  EXPECT_FALSE(created->range);
  // Log fields are compared as text, hence the conversion of the id.
  EXPECT_EQ(capture.once("profile created").field("profile"), std::to_string(created->id));
  EXPECT_EQ(error_of(db().create_profile(" ", 1)), StorageError::invalid("profile name"));
  // Still one row: the refused blank name wrote nothing.
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM profiles"), 1);
}

TEST_F(Profiles, NamesAreUniqueByExactText) {
  const auto anna = profile("Anna");
  const auto boris = profile("Boris");
  EXPECT_EQ(error_of(db().create_profile("Anna", 2)), StorageError::duplicate_name());
  // The name is trimmed before it is compared, so added spaces don't make a new name.
  EXPECT_EQ(error_of(db().create_profile("  Anna ", 2)), StorageError::duplicate_name());
  EXPECT_TRUE(db().create_profile("anna", 2)) << "other letter case is another name";
  EXPECT_EQ(error_of(db().rename_profile(boris, "Anna")), StorageError::duplicate_name());
  EXPECT_TRUE(db().rename_profile(anna, "Anna")) << "renaming to the own name succeeds";
  // Renaming applies the same trimming as creating, as the read on the next line shows.
  EXPECT_TRUE(db().rename_profile(boris, " Борис "));
  EXPECT_EQ(db().get_profile(boris).value().name, "Борис");
  EXPECT_EQ(error_of(db().rename_profile(boris, "")), StorageError::invalid("profile name"));
  EXPECT_EQ(error_of(db().rename_profile(999, "Nobody")), StorageError::not_found());
}

// Both profiles get one row in each owned table, so the counts after the delete tell apart a
// cascade that removed too little from one that removed too much.
TEST_F(Profiles, DeleteCascadesToEveryOwnedTableOnly) {
  const auto gone = profile("Gone");
  const auto kept = profile("Kept");
  // Fills the tables that belong to no profile: one song and one scan error. The delete must leave
  // them as they are.
  ASSERT_TRUE(db().apply_scan({testing::song("/m/a.txt")}, {{"/m/b.txt", "bad", 1, 1}}, {}, {"/m"}, 1));
  ASSERT_TRUE(db().add_library_root("/m", 1));
  // Points the app state at the profile about to be deleted, to show that the delete doesn't touch
  // it.
  ASSERT_TRUE(db().set_app_state("active_profile_id", std::to_string(gone)));
  // No WHERE is needed because the scan stored a single song.
  const auto song_id = *sql_int("SELECT id FROM songs");
  for (const auto id : {gone, kept}) {
    ASSERT_TRUE(db().save_device_latency(id, "in", "out", 10.0, 1));
    ASSERT_TRUE(db().save_noise_gate(id, "in", -50.0F, 1));
    ASSERT_TRUE(db().insert_session(testing::song_session(id, song_id, 100)));
    ASSERT_TRUE(db().unlock_achievement(id, "first", 1));
    ASSERT_TRUE(db().add_practice_seconds(id, 20000, 5.0));
    ASSERT_TRUE(db().record_range(id, 50, 60, 1));
  }
  tarlumen::testing::LogCapture capture;
  ASSERT_TRUE(db().delete_profile(gone));
  EXPECT_EQ(capture.once("profile deleted").field("profile"), std::to_string(gone));
  for (const char* table : {"device_latency", "input_calibration", "sessions", "achievements", "daily", "range_history"}) {
    SCOPED_TRACE(table);
    // A total of 2 would mean the deleted profile's row stayed, 0 that the kept profile lost its
    // row too. The second count then proves that the one row left belongs to the kept profile.
    EXPECT_EQ(sql_int(std::string("SELECT COUNT(*) FROM ") + table), 1);
    EXPECT_EQ(sql_int(std::string("SELECT COUNT(*) FROM ") + table + " WHERE profile_id = " + std::to_string(kept)), 1);
  }
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM songs"), 1);
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM scan_errors"), 1);
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM library_roots"), 1);
  EXPECT_EQ(db().get_app_state("active_profile_id").value(), std::to_string(gone)) << "left for the caller";
  // A second delete of the same id is an error, not a silent success.
  EXPECT_EQ(error_of(db().delete_profile(gone)), StorageError::not_found());
  EXPECT_EQ(error_of(db().get_profile(gone)), StorageError::not_found());

  // A song with sessions cannot be deleted: foreign keys are enforced.
  char* message = nullptr;
  // The kept profile's session still refers to the song, so the raw DELETE has to fail.
  EXPECT_NE(sqlite3_exec(raw(), "DELETE FROM songs", nullptr, nullptr, &message), SQLITE_OK);
  // SQLite allocates the message, so it must be released with sqlite3_free, which accepts null as
  // well.
  sqlite3_free(message);
}

// Raw SQL plants values in the profile row directly, and get_profile must still succeed with
// something usable in their place.
TEST_F(Profiles, StoredValuesAreRepairedOnReading) {
  const auto id = profile("Anna");
  struct Case {
    // Text pasted after SET in the UPDATE; it may assign several columns.
    const char* set;
    std::function<void(const Profile&)> check;
  };
  // Counters are clamped: -5 becomes 0 and 5000000000 becomes 4294967295, the unsigned 32-bit
  // maximum. Day and week numbers beyond the signed 32-bit range are dropped instead, while a
  // negative one such as -7 is kept. A range is dropped as a whole if one end is missing, lies
  // outside 0 to 127, or if low is above high; equal ends are valid.
  const Case cases[] = {
      {"xp_total = -5", [](const Profile& p) { EXPECT_EQ(p.xp_total, 0U); }},
      {"streak_days = 5000000000", [](const Profile& p) { EXPECT_EQ(p.streak.days, 4294967295U); }},
      {"streak_days = -3", [](const Profile& p) { EXPECT_EQ(p.streak.days, 0U); }},
      {"streak_last_day = 3000000000", [](const Profile& p) { EXPECT_FALSE(p.streak.last_day); }},
      {"streak_freeze_week = -3000000000", [](const Profile& p) { EXPECT_FALSE(p.streak.freeze_week); }},
      {"streak_last_day = -7", [](const Profile& p) { EXPECT_EQ(p.streak.last_day, -7); }},
      {"range_low = 60, range_high = 55", [](const Profile& p) { EXPECT_FALSE(p.range); }},
      {"range_low = 40, range_high = 130", [](const Profile& p) { EXPECT_FALSE(p.range); }},
      {"range_low = 40, range_high = NULL", [](const Profile& p) { EXPECT_FALSE(p.range); }},
      {"range_low = -1, range_high = 10", [](const Profile& p) { EXPECT_FALSE(p.range); }},
      {"range_low = 0, range_high = 0", [](const Profile& p) { EXPECT_EQ(p.range, (NoteRange{0, 0})); }},
      {"range_low = 127, range_high = 127", [](const Profile& p) { EXPECT_EQ(p.range, (NoteRange{127, 127})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    // All cases update the same row, so earlier values stay in the other columns. Each check
    // therefore looks only at the field its own case has set.
    sql(std::string("UPDATE profiles SET ") + c.set + " WHERE id = " + std::to_string(id));
    const auto read = db().get_profile(id);
    ASSERT_TRUE(read) << read.error().message();
    c.check(*read);
  }
}

TEST_F(Profiles, ListIsOldestFirstThenById) {
  // The newest profile is created first, so a list in order of insertion would fail here. The two
  // with time 10 tie and fall back to the id.
  const auto late = profile("Late", 50);
  const auto first = profile("First", 10);
  const auto second = profile("Second", 10);
  const auto list = db().list_profiles().value();
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(list[0].id, first);
  EXPECT_EQ(list[1].id, second);
  EXPECT_EQ(list[2].id, late);
}

TEST_F(Profiles, ProgressAndSettings) {
  const auto id = profile("Anna");
  // SQLite integers are signed 64-bit, so 2^63 can't be stored and is refused; 2^63 - 1 is the
  // largest total accepted.
  EXPECT_EQ(error_of(db().update_profile_progress(id, std::uint64_t{1} << 63, {})), StorageError::invalid("xp total"));
  ASSERT_TRUE(db().update_profile_progress(id, (std::uint64_t{1} << 63) - 1, {}));
  EXPECT_EQ(db().get_profile(id).value().xp_total, (std::uint64_t{1} << 63) - 1);
  const StreakState streak{12, 20300, 2900};
  // Progress is replaced, not added: the total drops from 2^63 - 1 to 4500.
  ASSERT_TRUE(db().update_profile_progress(id, 4500, streak));
  auto read = db().get_profile(id).value();
  EXPECT_EQ(read.xp_total, 4500U);
  EXPECT_EQ(read.streak, streak);
  // Empty optionals clear the stored day and week instead of leaving 20300 and 2900 in place.
  ASSERT_TRUE(db().update_profile_progress(id, 4600, {3, std::nullopt, std::nullopt}));
  EXPECT_EQ(db().get_profile(id).value().streak, (StreakState{3, std::nullopt, std::nullopt}));
  EXPECT_EQ(error_of(db().update_profile_progress(999, 1, {})), StorageError::not_found());

  // The settings come back as the same text, including the space after the colon.
  ASSERT_TRUE(db().set_profile_settings(id, R"({"gain_music": 0.5})"));
  EXPECT_EQ(db().get_profile(id).value().settings_json, R"({"gain_music": 0.5})");
  EXPECT_EQ(error_of(db().set_profile_settings(999, "{}")), StorageError::not_found());
}

TEST_F(Profiles, AppStateUpserts) {
  // A missing key is a successful read with no value, not an error.
  EXPECT_EQ(db().get_app_state("active_profile_id").value(), std::nullopt);
  ASSERT_TRUE(db().set_app_state("active_profile_id", "1"));
  ASSERT_TRUE(db().set_app_state("active_profile_id", "2"));
  EXPECT_EQ(db().get_app_state("active_profile_id").value(), "2");
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM app_state"), 1);
}

TEST_F(Profiles, CreateAndSelectInOneTransaction) {
  // The return type is spelled out because the lambda returns both an expected and a
  // std::unexpected, from which no single type could be deduced.
  auto created = db().transaction([](Storage& s) -> std::expected<Profile, StorageError> {
    auto p = s.create_profile("Anna", 1);
    if (!p) return p;
    if (auto set = s.set_app_state("active_profile_id", std::to_string(p->id)); !set) return std::unexpected(set.error());
    return p;
  });
  ASSERT_TRUE(created);
  EXPECT_EQ(db().get_app_state("active_profile_id").value(), std::to_string(created->id));
  auto duplicate = db().transaction([](Storage& s) -> std::expected<Profile, StorageError> {
    // This write succeeds inside the transaction. The duplicate name then fails the whole, so the
    // old id read back below proves that "999" was rolled back.
    if (auto set = s.set_app_state("active_profile_id", "999"); !set) return std::unexpected(set.error());
    return s.create_profile("Anna", 2);
  });
  EXPECT_EQ(error_of(duplicate), StorageError::duplicate_name());
  EXPECT_EQ(db().get_app_state("active_profile_id").value(), std::to_string(created->id));
}

}  // namespace
}  // namespace tarlumen::storage
