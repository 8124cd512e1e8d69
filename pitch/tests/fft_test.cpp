// The real transform against a naive DFT, and the unnormalised inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "tarlumen/pitch/fft.hpp"

namespace tarlumen::pitch {
namespace {

// Compares a real-input transform with a direct double-precision sum at two lengths, then inverts
// it and divides by the length to recover the input. The object owns both buffers, so the order is
// fixed: fill time(), call forward(), read spectrum(), and only then call inverse() and read
// time() again.
TEST(RealFft, MatchesNaiveDftAndInverseScalesByLength) {
  for (std::size_t n : {256u, 4096u}) {
    SCOPED_TRACE(n);
    auto fft = RealFft::create(n);
    ASSERT_TRUE(fft.has_value());
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    std::copy(x.begin(), x.end(), fft->time().begin());
    fft->forward();

    double max_err = 0.0;
    // Real input gives mirrored conjugate bins, so 0 to n / 2 cover the whole spectrum.
    for (std::size_t k = 0; k <= n / 2; ++k) {
      std::complex<double> sum = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        // Reducing k * j modulo n keeps the angle within one turn, so large products cost no
        // precision.
        const double angle = -2.0 * std::numbers::pi * static_cast<double>((k * j) % n) / static_cast<double>(n);
        sum += static_cast<double>(x[j]) * std::polar(1.0, angle);
      }
      const Complex got = fft->spectrum()[k];
      max_err = std::max(max_err, std::abs(sum - std::complex<double>(got.re, got.im)));
    }
    EXPECT_LT(max_err, 1.5e-5 * std::sqrt(static_cast<double>(n)));

    fft->inverse();
    double inv_err = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      inv_err = std::max(inv_err, std::abs(fft->time()[j] / static_cast<double>(n) - x[j]));
    }
    EXPECT_LT(inv_err, 1e-5);
  }
}

TEST(RealFft, RefusesLengthsThatAreNotPowersOfTwo) {
  EXPECT_FALSE(RealFft::create(0).has_value());
  EXPECT_FALSE(RealFft::create(300).has_value());
}

}  // namespace
}  // namespace tarlumen::pitch
