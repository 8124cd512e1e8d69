// Calibration: latency offsets per device pair and noise gates per input, with their bounds.
#include <cmath>

#include "support.hpp"
#include "tarlumen/testing/log_capture.hpp"

namespace tarlumen::storage {
namespace {

using testing::error_of;
using Calibration = testing::StorageTest;

// A second save for the same profile, input and output replaces the row, while another output gets
// a row of its own.
TEST_F(Calibration, LatencyUpsertsPerDevicePair) {
  const auto id = profile("Anna");
  ASSERT_TRUE(db().save_device_latency(id, "sdl:Mic", "sdl:Speakers", 12.5, 100));
  // Starts after the first save, so the captured message belongs to the replacement and carries
  // 20, not 12.5.
  tarlumen::testing::LogCapture capture;
  ASSERT_TRUE(db().save_device_latency(id, "sdl:Mic", "sdl:Speakers", 20.0, 200));
  const auto saved = capture.once("latency saved");
  EXPECT_EQ(saved.target, "tarlumen_storage::calibration");
  EXPECT_EQ(saved.field("offset_ms"), "20");
  EXPECT_EQ(saved.field("output_id"), "sdl:Speakers");
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM device_latency"), 1);
  EXPECT_EQ(sql_int("SELECT calibrated_at FROM device_latency"), 200);

  ASSERT_TRUE(db().save_device_latency(id, "sdl:Mic", "sdl:Headphones", -7.25, 300));
  // Saving the headphones must leave the speakers' offset alone. 20.0 and -7.25 have exact binary
  // forms, so plain equality works.
  EXPECT_EQ(db().device_latency(id, "sdl:Mic", "sdl:Speakers").value(), 20.0);
  EXPECT_EQ(db().device_latency(id, "sdl:Mic", "sdl:Headphones").value(), -7.25);
  EXPECT_EQ(db().device_latency(id, "sdl:mic", "sdl:Speakers").value(), std::nullopt) << "ids compare exactly";
  EXPECT_EQ(db().device_latency(id, "", "").value(), std::nullopt);
  EXPECT_EQ(db().device_latency(999, "sdl:Mic", "sdl:Speakers").value(), std::nullopt);
}

// Both limits, 300 and -300, are themselves accepted.
TEST_F(Calibration, LatencyBoundsAndCheckOrder) {
  const auto id = profile("Anna");
  EXPECT_TRUE(db().save_device_latency(id, "in", "out", 300.0, 1));
  EXPECT_TRUE(db().save_device_latency(id, "in", "out", -300.0, 1));
  tarlumen::testing::LogCapture capture;
  // NaN needs its own case because every ordered comparison with it is false, so a check like
  // "below -300 or above 300" would let it through.
  for (const double bad : {300.5, -301.0, double(INFINITY), std::nan("")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(error_of(db().save_device_latency(id, "in", "out", bad, 2)), StorageError::invalid("latency offset"));
  }
  EXPECT_EQ(error_of(db().save_device_latency(id, "in", "", 5.0, 2)), StorageError::invalid("device id"));
  EXPECT_EQ(error_of(db().save_device_latency(id, "", "out", 5.0, 2)), StorageError::invalid("device id"));
  // Both the offset and the ids are bad here; the offset error wins, which fixes the order of the
  // checks.
  EXPECT_EQ(error_of(db().save_device_latency(id, "", "", 301.0, 2)), StorageError::invalid("latency offset"));
  EXPECT_EQ(capture.count("latency saved"), 0U);
  EXPECT_EQ(db().device_latency(id, "in", "out").value(), -300.0) << "refused values write nothing";
  // With valid values the save gets as far as the profile, and the unknown one is reported as not
  // found.
  EXPECT_EQ(error_of(db().save_device_latency(999, "in", "out", 5.0, 2)), StorageError::not_found());
}

TEST_F(Calibration, NoiseGate) {
  const auto id = profile("Anna");
  EXPECT_EQ(db().noise_gate(id, "sdl:Mic").value(), std::nullopt);
  ASSERT_TRUE(db().save_noise_gate(id, "sdl:Mic", -45.5F, 1));
  ASSERT_TRUE(db().save_noise_gate(id, "sdl:Mic", -52.3F, 2));
  // -52.3F has no exact binary form, but float to double and back loses nothing, so the comparison
  // may be exact.
  EXPECT_EQ(db().noise_gate(id, "sdl:Mic").value(), -52.3F) << "the float comes back exactly";
  EXPECT_EQ(sql_int("SELECT COUNT(*) FROM input_calibration"), 1);
  EXPECT_EQ(db().noise_gate(id, "").value(), std::nullopt);
  EXPECT_EQ(error_of(db().save_noise_gate(id, "sdl:Mic", std::nanf(""), 3)), StorageError::invalid("noise gate"));
  EXPECT_EQ(error_of(db().save_noise_gate(id, "", -40.0F, 3)), StorageError::invalid("device id"));
  EXPECT_EQ(error_of(db().save_noise_gate(999, "sdl:Mic", -40.0F, 3)), StorageError::not_found());
  // The three refused saves above left the gate of the second save in place.
  EXPECT_EQ(db().noise_gate(id, "sdl:Mic").value(), -52.3F);
}

}  // namespace
}  // namespace tarlumen::storage
