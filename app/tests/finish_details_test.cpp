// Session details of a finished attempt: what is kept, how the curve is reduced, and the
// stored JSON text byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/finish.hpp"

namespace tarlumen::app::finish {
namespace {

using scoring::DeviationPoint;
using scoring::PhraseGrade;

// Each point carries its own index as its time, so after a reduction the times tell which points
// were kept.
std::vector<DeviationPoint> numbered(std::size_t n) {
  std::vector<DeviationPoint> points;
  for (std::size_t i = 0; i < n; ++i) points.push_back({static_cast<double>(i), 0.0F});
  return points;
}

// The inverse of numbered: reads the indices back from the times. Use it on filtered points only,
// since converting a NaN time to an integer is undefined.
std::vector<std::size_t> indices(const std::vector<DeviationPoint>& points) {
  std::vector<std::size_t> out;
  for (const DeviationPoint& p : points) out.push_back(static_cast<std::size_t>(p.time_s));
  return out;
}

// The whole text is compared, so the order of the keys, the null for the unset stability and the
// fraction in -3.0 are all part of the stored format.
TEST(FinishDetails, TypicalTextByteForByte) {
  scoring::SessionResult r;
  r.mean_abs_error_cents = 12.5F;
  r.bias_cents = -3.0F;
  r.phrases = {PhraseGrade::Perfect, PhraseGrade::Ok};
  r.notes_scored = 2;
  r.notes_passed = 1;
  r.deviations = {{1.25, -3.0F}, {2.5, 0.5F}};
  EXPECT_EQ(session_details_json(session_details(r)),
            R"({"version":1,"metrics":{"mean_abs_error_cents":12.5,"bias_cents":-3.0,"stability_cents":null},)"
            R"("phrases":["perfect","ok"],"notes_scored":2,"notes_passed":1,"deviations":[[1.25,-3.0],[2.5,0.5]]})");
}

TEST(FinishDetails, EmptyResultAndSinglePrecisionNumbers) {
  EXPECT_EQ(session_details_json(session_details({})),
            R"({"version":1,"metrics":{"mean_abs_error_cents":null,"bias_cents":null,"stability_cents":null},)"
            R"("phrases":[],"notes_scored":0,"notes_passed":0,"deviations":[]})");
  scoring::SessionResult r;
  // Widened to double, 0.1F would print as 0.10000000149011612; the text must be the shortest one
  // that gives the same float back.
  r.mean_abs_error_cents = 0.1F;  // single-precision digits, not those of its double
  // JSON has no NaN or infinity, so such metrics become empty values and are written as null.
  r.bias_cents = std::numeric_limits<float>::quiet_NaN();
  r.stability_cents = std::numeric_limits<float>::infinity();
  r.phrases = {PhraseGrade::Great, PhraseGrade::Good, PhraseGrade::Miss};
  // The time is a double and the cents are a float, which is why one third ends after eight digits
  // as 0.33333334.
  r.deviations = {{0.1, 1.0F / 3.0F}, {3.0, 2.0F}};
  const SessionDetails d = session_details(r);
  EXPECT_EQ(d.bias_cents, std::nullopt);
  EXPECT_EQ(d.stability_cents, std::nullopt);
  EXPECT_EQ(session_details_json(d),
            R"({"version":1,"metrics":{"mean_abs_error_cents":0.1,"bias_cents":null,"stability_cents":null},)"
            R"("phrases":["great","good","miss"],"notes_scored":0,"notes_passed":0,)"
            R"("deviations":[[0.1,0.33333334],[3.0,2.0]]})");
}

TEST(FinishDetails, DeviationsReducedEvenly) {
  struct Case {
    std::size_t n;
    std::size_t limit;
    std::vector<std::size_t> expected;
    const char* why;
  };
  std::vector<std::size_t> even;
  for (std::size_t i = 0; i < 1200; i += 2) even.push_back(i);
  std::vector<std::size_t> all_but_last;
  for (std::size_t i = 0; i < 600; ++i) all_but_last.push_back(i);
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < 600; ++i) all.push_back(i);
  // Kept point j has the index floor(j × n / limit). For 7 points and a limit of 3 that is 0, 2
  // (from 2.33) and 4 (from 4.67). For 601 and 600, j = 599 still gives 599, so index 600 is the
  // one left out. A limit of 0 must return early enough to avoid the division.
  const Case cases[] = {
      {1200, 600, even, "1200 points keep 0, 2, … 1198"},
      {601, 600, all_but_last, "601 points keep all but the last"},
      {600, 600, all, "at the limit nothing is dropped"},
      {5, 0, {}, "a limit of 0 keeps nothing"},
      {7, 3, {0, 2, 4}, "floor(j × 7 / 3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(indices(finite_deviations(numbered(c.n), c.limit)), c.expected) << c.why;
}

TEST(FinishDetails, NonFinitePointsDroppedBeforeSampling) {
  std::vector<DeviationPoint> points = numbered(6);
  // One point has a bad time and the other bad cents; either is enough to drop the point.
  points[1].time_s = std::nan("");
  points[3].cents = std::numeric_limits<float>::infinity();
  EXPECT_EQ(indices(finite_deviations(points, 600)), (std::vector<std::size_t>{0, 2, 4, 5}));
  // Four points remain, 0, 2, 4 and 5, and a limit of 2 takes the first and third of them.
  // Sampling all six first would pick 0 and 3, and 3 would then be dropped, leaving one point.
  EXPECT_EQ(indices(finite_deviations(points, 2)), (std::vector<std::size_t>{0, 4}));
  scoring::SessionResult r;
  r.deviations = numbered(1200);
  // session_details applies the limit of 600 by itself, so 1200 points come out halved.
  EXPECT_EQ(session_details(r).deviations.size(), 600U);
}

}  // namespace
}  // namespace tarlumen::app::finish
