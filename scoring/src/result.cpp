// Phrase grades, the score's clamp and its letter.
#include "tarlumen/scoring/result.hpp"

#include <array>
#include <cmath>

namespace tarlumen::scoring {

// Maps ratios and raw scores onto fixed scales. A scorer grades a finished target or phrase by its
// ratio, NoteScorer turns that grade into points, and `clamp_score` bounds the final sum. Each
// threshold belongs to the better grade, and NaN fails every comparison, so it falls through to
// Miss.
PhraseGrade phrase_grade(double ratio) {
  // Compared in single precision, so 0.9499999 stays below 0.95.
  const auto r = static_cast<float>(ratio);
  if (r >= 0.95F) return PhraseGrade::Perfect;
  if (r >= 0.85F) return PhraseGrade::Great;
  if (r >= 0.70F) return PhraseGrade::Good;
  if (r >= 0.50F) return PhraseGrade::Ok;
  return PhraseGrade::Miss;
}

double phrase_points(PhraseGrade grade) {
  switch (grade) {
    case PhraseGrade::Perfect: return 1.0;
    case PhraseGrade::Great: return 0.8;
    case PhraseGrade::Good: return 0.6;
    case PhraseGrade::Ok: return 0.3;
    case PhraseGrade::Miss: return 0.0;
  }
  return 0.0;
}

std::string_view phrase_grade_code(PhraseGrade grade) {
  switch (grade) {
    case PhraseGrade::Perfect: return "perfect";
    case PhraseGrade::Great: return "great";
    case PhraseGrade::Good: return "good";
    case PhraseGrade::Ok: return "ok";
    case PhraseGrade::Miss: return "miss";
  }
  return "miss";
}

std::uint32_t clamp_score(double value) {
  // Filtered before the cast, since converting a NaN or out-of-range double to an unsigned integer
  // is undefined. Positive infinity also gives 0, not 10000.
  if (!std::isfinite(value) || !(value > 0.0)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  // Rounding comes before grading, so 8999.5 becomes 9000 and earns an "S".
  return rounded >= 10000.0 ? 10000U : static_cast<std::uint32_t>(rounded);
}

std::uint8_t grade_index(std::uint32_t score) {
  if (score >= 9000) return 0;
  if (score >= 8000) return 1;
  if (score >= 6500) return 2;
  if (score >= 5000) return 3;
  return 4;
}

std::string_view grade_letter(std::uint32_t score) {
  static constexpr std::array<std::string_view, 5> kLetters = {"S", "A", "B", "C", "D"};
  return kLetters[grade_index(score)];
}

}  // namespace tarlumen::scoring
