/*
 * Checks the logger from the level filter through captured records to the finished text line.
 * LogCapture collects what is logged while it exists, format_record turns one record into a line,
 * and the tests look at both stages. The own level is shared state outside any single test, so the
 * test that changes it also sets it again before it ends.
 */
#include "tarlumen/core/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tarlumen/core/text.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen {
namespace {

TEST(Log, FilterIsOwnLevelForTarlumenTargetsAndWarnForOthers) {
  log::set_own_level(log::Level::Debug);
  EXPECT_TRUE(log::enabled(log::Level::Debug, "tarlumen_formats::ultrastar"));
  // The own level is a threshold: at Debug, Trace is still dropped. Targets from elsewhere ignore
  // it and start at Warn, so Info from sqlite stays off.
  EXPECT_FALSE(log::enabled(log::Level::Trace, "tarlumen_formats::ultrastar"));
  EXPECT_FALSE(log::enabled(log::Level::Info, "sqlite"));
  EXPECT_TRUE(log::enabled(log::Level::Warn, "sqlite"));
  // Nothing resets the level at the end of a scope, so without this line Debug would stay on for
  // tests that run later in the process.
  log::set_own_level(log::Level::Info);
}

TEST(Log, CaptureKeepsLevelTargetAndFieldsFromEveryThread) {
  testing::LogCapture capture;
  std::thread worker([] { log::info("tarlumen_pitch::detector", "pitch detector created", {{"window", 2048}}); });
  // The join makes sure the record has been written before the capture is read.
  worker.join();
  log::warn("tarlumen_test", "something odd", {{"path", "a b"}, {"ratio", 0.5}, {"ok", true}});

  const auto created = capture.once("pitch detector created");
  EXPECT_EQ(created.level, log::Level::Info);
  EXPECT_EQ(created.target, "tarlumen_pitch::detector");
  EXPECT_EQ(created.field("window"), "2048");
  EXPECT_EQ(capture.count("something odd"), 1u);

  const auto line = log::format_record(capture.once("something odd"));
  // Only the end of the line is compared. A value with a space is quoted, while plain numbers and
  // booleans are not.
  EXPECT_NE(line.find(" WARN tarlumen_test: something odd path=\"a b\" ratio=0.5 ok=true"), std::string::npos) << line;
}

TEST(Log, InvalidUtf8InAFieldIsWrittenAsReplacementCharacters) {
  testing::LogCapture capture;
  // FF can never occur in UTF-8, E2 82 is the start of a three-byte character cut short, and C3 A9
  // is a whole character that must pass unchanged.
  log::warn("tarlumen_test", "odd device", {{"device", "USB\xFF mic"}, {"cut", std::string("\xE2\x82")}, {"ok", "\xC3\xA9"}});
  const auto record = capture.once("odd device");
  EXPECT_EQ(record.field("device"), "USB\xEF\xBF\xBD mic");
  EXPECT_EQ(record.field("cut"), "\xEF\xBF\xBD");  // one truncated sequence, one replacement
  EXPECT_EQ(record.field("ok"), "\xC3\xA9");
  const auto line = log::format_record(record);
  EXPECT_NE(line.find("device=\"USB\xEF\xBF\xBD mic\""), std::string::npos) << line;
}

// Every C0 control character and DEL is quoted and escaped, so a line never carries a byte a
// terminal acts on: line feed, tab and carriage return in their short forms, the rest as \u00xx.
TEST(Log, ControlCharactersInAFieldAreEscapedInTheLine) {
  struct Case {
    int byte;
    std::string written;
  };
  std::vector<Case> cases;
  for (int b = 0; b < 0x20; ++b) {
    // Backslash, u, four digits and the terminating zero take 7 of the 8 bytes.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", b);
    cases.push_back({b, hex});
  }
  cases.push_back({0x7F, "\\u007f"});
  for (auto& c : cases) {
    if (c.byte == '\n') c.written = "\\n";
    if (c.byte == '\t') c.written = "\\t";
    if (c.byte == '\r') c.written = "\\r";
  }
  for (const Case& c : cases) {
    // Builds the record by hand, so neither filter nor capture is involved. The string made from a
    // count and a character keeps byte 0, at which a literal would end.
    log::Record record{log::Level::Info, "tarlumen_test", "odd name",
                       {{"name", "a" + std::string(1, static_cast<char>(c.byte)) + "z"}}};
    const std::string line = log::format_record(record);
    EXPECT_NE(line.find(" name=\"a" + c.written + "z\""), std::string::npos) << "byte " << c.byte << ": " << line;
    // Covers the whole line, so format_record may not append a line feed either.
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), text::is_control)) << "byte " << c.byte;
  }

  // A cover name that would retitle and clear the terminal, as a song file can carry it.
  testing::LogCapture capture;
  // The second field shows that a backslash alone is enough for a value to be quoted, and that it
  // is doubled there.
  log::info("tarlumen_test", "cover found", {{"file", "\x1b]0;TITLE\x07\x1b[2J\rcover.png"}, {"plain", "a\\b"}});
  const auto line = log::format_record(capture.once("cover found"));
  EXPECT_NE(line.find(R"( file="\u001b]0;TITLE\u0007\u001b[2J\rcover.png" plain="a\\b")"), std::string::npos) << line;
}

}  // namespace
}  // namespace tarlumen
