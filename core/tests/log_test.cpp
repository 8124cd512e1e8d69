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

}  // namespace
}  // namespace tarlumen
