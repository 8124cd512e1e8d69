#include "tarlumen/core/log.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen {
namespace {

TEST(Log, FilterIsOwnLevelForTarlumenTargetsAndWarnForOthers) {
  log::set_own_level(log::Level::Debug);
  EXPECT_TRUE(log::enabled(log::Level::Debug, "tarlumen_formats::ultrastar"));
  EXPECT_FALSE(log::enabled(log::Level::Trace, "tarlumen_formats::ultrastar"));
  EXPECT_FALSE(log::enabled(log::Level::Info, "sqlite"));
  EXPECT_TRUE(log::enabled(log::Level::Warn, "sqlite"));
  log::set_own_level(log::Level::Info);
}

TEST(Log, CaptureKeepsLevelTargetAndFieldsFromEveryThread) {
  testing::LogCapture capture;
  std::thread worker([] { log::info("tarlumen_pitch::detector", "pitch detector created", {{"window", 2048}}); });
  worker.join();
  log::warn("tarlumen_test", "something odd", {{"path", "a b"}, {"ratio", 0.5}, {"ok", true}});

  const auto created = capture.once("pitch detector created");
  EXPECT_EQ(created.level, log::Level::Info);
  EXPECT_EQ(created.target, "tarlumen_pitch::detector");
  EXPECT_EQ(created.field("window"), "2048");
  EXPECT_EQ(capture.count("something odd"), 1u);

  const auto line = log::format_record(capture.once("something odd"));
  EXPECT_NE(line.find(" WARN tarlumen_test: something odd path=\"a b\" ratio=0.5 ok=true"), std::string::npos) << line;
}

TEST(Log, InvalidUtf8InAFieldIsWrittenAsReplacementCharacters) {
  testing::LogCapture capture;
  log::warn("tarlumen_test", "odd device", {{"device", "USB\xFF mic"}, {"cut", std::string("\xE2\x82")}, {"ok", "\xC3\xA9"}});
  const auto record = capture.once("odd device");
  EXPECT_EQ(record.field("device"), "USB\xEF\xBF\xBD mic");
  EXPECT_EQ(record.field("cut"), "\xEF\xBF\xBD");  // one truncated sequence, one replacement
  EXPECT_EQ(record.field("ok"), "\xC3\xA9");
  const auto line = log::format_record(record);
  EXPECT_NE(line.find("device=\"USB\xEF\xBF\xBD mic\""), std::string::npos) << line;
}

}  // namespace
}  // namespace tarlumen
