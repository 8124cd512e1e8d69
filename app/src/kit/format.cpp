// Value formatters. Words come from the text table; numbers are formatted here.
#include "kit/format.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include "tarlumen/core/numeric.hpp"
#include "tarlumen/goals/streak.hpp"
#include "tarlumen/goals/xp.hpp"
#include "tarlumen/scoring/result.hpp"
#include "theme/texts.hpp"

namespace tarlumen::app::kit {

namespace {

constexpr std::string_view kMinus = "\u2212";
constexpr std::string_view kMissing = "\u2014";
// The separators carry their own spaces because join puts nothing between its parts.
constexpr std::string_view kMiddleDot = " \u00b7 ";
constexpr std::string_view kBullet = " \u2022 ";

std::string_view word(Language lang, Text id) { return tr(lang, id); }

// The counted word of a run of three ids (one, few, many).
std::string_view counted(Language lang, Text first, std::uint64_t n) {
  // The enum value of the plural form is the offset into the run, so the order One, Few, Many must
  // match the order of the ids: 3 in Russian is Few and takes the id one after `first`.
  return tr(lang, text_after(first, static_cast<unsigned>(plural_form(lang, n))));
}

// The exact value rounded to `decimals` places, ties to even (glibc prints the exact binary
// value). Zero never carries a sign; a non-finite value is missing.
std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return std::string(kMissing);
  // The largest double has 309 digits before the point, so with the 0 or 1 decimals used here
  // every finite value fits with its sign and the closing null.
  std::array<char, 400> buf{};
  const int n = std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
  // snprintf returns the length it wanted to write, or a negative number on failure; the clamp
  // keeps the copy inside the buffer in both cases.
  std::string out(buf.data(), static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(buf.size()) - 1)));
  // With one decimal -0.04 prints as "-0.0", which holds nothing but sign, zeros and point, so the
  // sign goes; "-0.1" has another digit and keeps it.
  if (out.starts_with('-') && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

// The views are read before join returns, so temporaries such as the result of fixed can be
// passed: they live until the calling expression ends.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) out += p;
  return out;
}

std::string number(std::uint64_t n) { return std::to_string(n); }

std::string percent(float fraction) {
  if (!std::isfinite(fraction)) return std::string(kMissing);
  return fixed(static_cast<double>(fraction * 100.0F), 0) + " %";
}

// "<value> <cents word>" for a rounded, non-negative magnitude.
std::string cents_amount(Language lang, double magnitude) {
  // Callers round first so that digits and word agree: a raw 2.5 would print as 2, while
  // plural_count would choose the word for 3.
  return join({fixed(magnitude, 0), " ", counted(lang, Text::cent, plural_count(magnitude))});
}

// C++ division cuts toward zero, so a remainder with operands of opposite signs needs one less: -1
// / 12 gives 0, corrected to -1. `b` must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last, where it shifts no other month.
  y -= m <= 2 ? 1 : 0;
  // The calendar repeats every 400 years, which is 146097 days. The floored division keeps `yoe`
  // in 0..399 for negative years too.
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // The month term gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves day 0 from 0000-03-01 to 1970-01-01. That date has era 4, yoe 369 and doy 306, so
  // doe is 135080 and 584388 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

std::int32_t today_local_day() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // A failed conversion yields day 0, the same number as 1970-01-01, so callers cannot tell the
  // two apart.
  if (localtime_r(&now, &tm) == nullptr) return 0;
  // The day comes from the local calendar date, so it changes at local midnight and not at UTC
  // midnight. tm_year counts from 1900 and tm_mon from 0.
  return sat_int<std::int32_t>(days_from_civil(static_cast<std::int64_t>(tm.tm_year) + 1900,
                                               static_cast<unsigned>(tm.tm_mon + 1),
                                               static_cast<unsigned>(tm.tm_mday)));
}

}  // namespace

// ---- Plural rule ----------------------------------------------------------------------------

PluralForm plural_form(Language lang, std::uint64_t n) {
  if (lang == Language::En) return n == 1 ? PluralForm::One : PluralForm::Many;
  const std::uint64_t last = n % 10;
  // The last two digits single out 11 to 14, which take Many although their last digit alone would
  // say otherwise: 21 is One and 22 Few, but 11, 12 and 111 are Many.
  const std::uint64_t last_two = n % 100;
  if (last == 1 && last_two != 11) return PluralForm::One;
  if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14)) return PluralForm::Few;
  return PluralForm::Many;
}

std::uint64_t plural_count(double value) { return sat_cast<std::uint64_t>(std::fabs(std::round(value))); }

// ---- Notes and ranges -----------------------------------------------------------------------

std::string note_label(NoteNames names, int midi) {
  static constexpr std::array<std::string_view, 12> kLetters{"C", "C#", "D", "D#", "E", "F",
                                                             "F#", "G", "G#", "A", "A#", "B"};
  static constexpr std::array<std::string_view, 12> kSolfege{"Do", "Do#", "Re", "Re#", "Mi", "Fa",
                                                             "Fa#", "Sol", "Sol#", "La", "La#", "Si"};
  // 64 bits are needed because, for the lowest int, the multiple of 12 at or below it lies outside
  // the int range.
  const std::int64_t n = midi;
  // Flooring keeps the index in 0..11 for negative notes: -1 gives -1 - (-12) = 11, so the label
  // is B with octave -2.
  const auto pitch_class = static_cast<std::size_t>(n - floor_div(n, 12) * 12);
  const std::int64_t octave = floor_div(n, 12) - 1;
  const auto& table = names == NoteNames::Solfege ? kSolfege : kLetters;
  return std::string(table[pitch_class]) + std::to_string(octave);
}

std::string note_range_text(NoteNames names, std::uint8_t low, std::uint8_t high) {
  return note_label(names, low) + "\u2013" + note_label(names, high);
}

std::string song_range_text(const std::optional<NoteRange>& range, NoteNames names) {
  if (!range) return std::string(kMissing);
  return note_range_text(names, range->low, range->high);
}

// ---- Pitch and level values -----------------------------------------------------------------

std::string signed_cents_text(Language lang, float cents) {
  // A non-finite value shows as 0 cents here, not as missing. Rounding comes before the choice of
  // sign, so -0.4 becomes zero and gets neither plus nor minus.
  const double v = std::isfinite(cents) ? std::round(static_cast<double>(cents)) : 0.0;
  const std::string_view sign = v > 0 ? "+" : v < 0 ? kMinus : "";
  return join({sign, cents_amount(lang, std::fabs(v))});
}

std::string cents_or_no_data(Language lang, bool present, float cents) {
  if (!present || !std::isfinite(cents)) return std::string(word(lang, Text::no_data));
  // A positive value gets no plus here, unlike in signed_cents_text: 7.2 reads as 7 cents, while
  // -3.6 reads as 4 cents with a minus.
  const double v = std::round(static_cast<double>(cents));
  return join({v < 0 ? kMinus : "", cents_amount(lang, std::fabs(v))});
}

std::string bias_text(Language lang, bool present, float bias_cents) {
  if (!present || !std::isfinite(bias_cents)) return std::string(word(lang, Text::no_data));
  // The limit applies to the unrounded value, so 0.9 counts as no bias although it would round to
  // 1. What passes has a magnitude of at least 1 after rounding.
  if (std::fabs(bias_cents) < 1.0F) return std::string(word(lang, Text::no_bias));
  const double magnitude = std::round(std::fabs(static_cast<double>(bias_cents)));
  return join({word(lang, bias_cents > 0 ? Text::sharp_by : Text::flat_by), " ", cents_amount(lang, magnitude)});
}

std::string hz_text(Language lang, float hz) {
  std::string value = fixed(static_cast<double>(hz), 1);
  // Replacing the point is enough because fixed prints no thousands separators; the missing-value
  // dash holds no point and stays as it is.
  if (lang == Language::Ru) std::replace(value.begin(), value.end(), '.', ',');
  return join({value, " ", word(lang, Text::hz)});
}

std::string dbfs_text(float level) {
  if (!std::isfinite(level)) return join({kMissing, " dBFS"});
  const double v = std::round(static_cast<double>(level));
  // The sign is written apart because fixed would print the ASCII hyphen. -0.4 has already rounded
  // to zero, fails this test and prints without a sign.
  if (v < 0) return join({kMinus, fixed(-v, 0), " dBFS"});
  return join({fixed(std::fabs(v), 0), " dBFS"});
}

std::string signed_int_text(float value) {
  const auto a = sat_round<std::int32_t>(value);
  if (a == 0) return "0";
  // The value is widened before it is negated because the lowest 32-bit integer, which saturation
  // can produce, has no positive 32-bit counterpart.
  if (a < 0) return join({kMinus, number(static_cast<std::uint64_t>(-static_cast<std::int64_t>(a)))});
  return join({"+", number(static_cast<std::uint64_t>(a))});
}

std::string range_fit_text(Language lang, const RangeFit& fit) {
  // Both directions share this word order: opening words, count, the semitone word in its plural
  // form, closing words. The texts must read correctly in that order in each language.
  auto sentence = [lang](Text start, std::uint8_t n, Text end) {
    return join({word(lang, start), " ", number(n), " ", counted(lang, Text::semitone, n), " ", word(lang, end)});
  };
  switch (fit.kind) {
    case RangeFit::Kind::Below: return sentence(Text::song_lowest_note, fit.below, Text::below_range);
    case RangeFit::Kind::Above: return sentence(Text::song_highest_note, fit.above, Text::above_range);
    case RangeFit::Kind::Both:
      return sentence(Text::song_lowest_note, fit.below, Text::below_range) + ". " + sentence(Text::song_highest_note, fit.above, Text::above_range);
    case RangeFit::Kind::Fits: break;
  }
  return std::string(word(lang, Text::song_fits_voice));
}

// ---- Scores and records ---------------------------------------------------------------------

std::string best_score_text(Language lang, bool present, std::uint32_t score) {
  return present ? number(score) : std::string(word(lang, Text::none_yet));
}

std::optional<std::string> record_text(Language lang, std::uint32_t score, bool is_record,
                                       std::optional<std::uint32_t> previous_best) {
  // A record wins over everything else, so a previous best passed along with it is not shown.
  if (is_record) return std::string(word(lang, Text::new_record));
  if (!previous_best) return std::nullopt;
  const std::uint32_t best = *previous_best;
  std::string out = join({word(lang, Text::best_score), ": ", number(best)});
  // The comparison also guards the unsigned subtraction. A score of 8780 against a best of 9120 is
  // short by 340; an equal score leaves just the best.
  if (best > score) out += join({", ", word(lang, Text::short_by), " ", number(best - score)});
  return out;
}

std::string best_accuracy_text(Language lang, bool present, float accuracy) {
  return join({word(lang, Text::best_accuracy), ": ", present ? percent(accuracy) : std::string(word(lang, Text::none_yet))});
}

std::string count_of_text(Language lang, std::uint64_t shown, std::uint64_t total, bool filtered) {
  if (!filtered) return number(total);
  return join({number(shown), " ", word(lang, Text::of), " ", number(total)});
}

// ---- Level and streak -----------------------------------------------------------------------

std::uint64_t xp_for_level(std::uint32_t level) { return goals::xp_for_level(level); }

std::int32_t week_of_day(std::int32_t day) { return goals::week_of_day(day); }

std::uint32_t shown_streak(const storage::StreakState& streak, std::int32_t today) {
  return goals::streak_alive_days(streak, today);
}

std::uint64_t practice_minutes(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  // Minutes are cut, not rounded, so 119 s counts as 1.
  return sat_cast<std::uint64_t>(std::floor(std::max(seconds, 0.0) / 60.0));
}

std::string level_streak_text(const ProfileProgress& progress, Language lang) {
  return level_streak_text(progress, lang, today_local_day());
}

std::string level_streak_text(const ProfileProgress& progress, Language lang, std::int32_t today) {
  // One streak value supplies both the number and the form of the day word, so the two cannot
  // disagree.
  const std::uint32_t streak = goals::streak_alive_days(progress.streak, today);
  return join({word(lang, Text::level_word), " ", number(goals::level_for_xp(progress.xp_total).level), kMiddleDot, word(lang, Text::streak_word),
               " ", number(streak), " ", counted(lang, Text::day, streak)});
}

// ---- History rows ---------------------------------------------------------------------------

namespace {

// The local calendar time of a Unix time with a four-digit year, or none.
std::optional<std::tm> local_tm(std::int64_t unix_seconds) {
  // time_t may be narrower than 64 bits, so the range is checked before the cast, which could
  // otherwise change the value into a different date.
  if (unix_seconds < std::numeric_limits<std::time_t>::min() ||
      unix_seconds > std::numeric_limits<std::time_t>::max()) {
    return std::nullopt;
  }
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  // Widening first keeps the addition from overflowing when tm_year is near the top of int.
  const std::int64_t year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  if (year < 0 || year > 9999) return std::nullopt;  // the forms have four year digits
  return tm;
}

}  // namespace

namespace {

// The exact decimal digits of a whole number too big for 64 bits, divided by 60: the double is
// mantissa · 2^exponent, doubled limb by limb in base 10^9, then divided from the top.
std::string huge_minutes_seconds(double whole) {
  constexpr std::uint64_t kBase = 1'000'000'000;
  int exponent = 0;
  const double fraction = std::frexp(whole, &exponent);
  // frexp returns a fraction in [0.5, 1), and a double has 53 significant bits, so scaling by 2^53
  // gives a whole number with nothing lost.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  // Input starts at 2^64, so at least 12 doublings remain and the exponent is never negative here.
  // For 2^64 itself the mantissa is 2^52 and the exponent 12.
  exponent -= 53;
  std::vector<std::uint64_t> limbs;  // least significant first
  for (; mantissa != 0; mantissa /= kBase) limbs.push_back(mantissa % kBase);
  for (int i = 0; i < exponent; ++i) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      // A limb is below 10^9 and the carry is 0 or 1, so the sum stays far inside 64 bits.
      const std::uint64_t v = limb * 2 + carry;
      limb = v % kBase;
      carry = v / kBase;
    }
    // A carry out of the top limb becomes a new top limb; dropping it would lose the leading
    // digits.
    if (carry != 0) limbs.push_back(carry);
  }
  std::uint64_t rest = 0;
  for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) {
    // `rest` is at most 59, so the value stays below 60 * 10^9: it fits in 64 bits, and its
    // quotient by 60 is again below 10^9, one limb.
    const std::uint64_t v = rest * kBase + *it;
    *it = v / 60;
    rest = v % 60;
  }
  while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
  std::string out = std::to_string(limbs.back());
  for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
    const std::string digits = std::to_string(*it);
    // Each limb below the top one stands for exactly nine digits, so 42 must be written as
    // 000000042 or the digits after it would shift.
    out.append(9 - digits.size(), '0').append(digits);
  }
  return out + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

}  // namespace

std::string duration_text(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) return "\u2014";
  // Rounding happens before the split into minutes and seconds, so 59.6 becomes 60 and prints as
  // "1:00" rather than "0:60".
  const double whole = std::round(seconds);
  // Converting a double of 2^64 or more to a 64-bit integer is undefined, so such lengths take the
  // digit-by-digit path.
  if (whole >= 18446744073709551616.0) return huge_minutes_seconds(whole);  // 2^64 and above
  const auto total = static_cast<std::uint64_t>(whole);
  const std::uint64_t s = total % 60;
  return std::to_string(total / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string local_date_time_text(std::int64_t unix_seconds) {
  const std::optional<std::tm> tm = local_tm(unix_seconds);
  if (!tm) return std::string(kMissing);
  std::array<char, 32> buf{};
  // local_tm has limited the year to four digits, so the text is 16 characters long and fits the
  // buffer.
  const int n = std::snprintf(buf.data(), buf.size(), "%02d.%02d.%04d %02d:%02d", tm->tm_mday, tm->tm_mon + 1,
                              tm->tm_year + 1900, tm->tm_hour, tm->tm_min);
  return std::string(buf.data(), static_cast<std::size_t>(std::max(n, 0)));
}

std::string local_date_text(std::int64_t unix_seconds) {
  const std::optional<std::tm> tm = local_tm(unix_seconds);
  if (!tm) return std::string(kMissing);
  std::array<char, 32> buf{};
  const int n = std::snprintf(buf.data(), buf.size(), "%02d.%02d.%04d", tm->tm_mday, tm->tm_mon + 1, tm->tm_year + 1900);
  // A negative result from snprintf means failure and becomes an empty text instead of a huge
  // length.
  return std::string(buf.data(), static_cast<std::size_t>(std::max(n, 0)));
}

std::string_view grade_letter(std::uint32_t score) { return scoring::grade_letter(score); }

std::string history_title_text(Language lang, const HistoryRow& row) {
  if (row.mode == SessionMode::Exercise) {
    const std::string_view code = row.exercise_code ? std::string_view(*row.exercise_code) : "";
    if (code == "hold") return std::string(word(lang, Text::note_hold));
    if (code == "scale_major") return std::string(word(lang, Text::major_scale));
    if (code == "scale_minor") return std::string(word(lang, Text::minor_scale));
    if (code == "siren") return std::string(word(lang, Text::siren));
    // A code outside the list above still gets a title, the general word for an exercise.
    return std::string(word(lang, Text::exercise));
  }
  // The title is tested before the artist, so a row without a title reads as removed even if an
  // artist was kept.
  if (!row.song_title) return std::string(word(lang, Text::song_removed));
  if (row.song_artist && !row.song_artist->empty()) return join({*row.song_artist, " \u2014 ", *row.song_title});
  return *row.song_title;
}

HistoryRowTexts history_row_texts(Language lang, const HistoryRow& row) {
  HistoryRowTexts out;
  out.date = local_date_time_text(row.started_at);
  out.mode = word(lang, row.mode == SessionMode::Song ? Text::song : Text::exercise);
  out.title = history_title_text(lang, row);
  if (row.difficulty == "easy") {
    out.difficulty = word(lang, Text::easy);
  } else if (row.difficulty == "medium") {
    out.difficulty = word(lang, Text::medium);
  } else if (row.difficulty == "hard") {
    out.difficulty = word(lang, Text::hard);
  } else {
    // A difficulty outside the three known names is shown as stored, untranslated, so the column
    // is not left blank by a new name.
    out.difficulty = row.difficulty;
  }
  out.points = number(row.score);
  out.accuracy = percent(row.accuracy);
  out.grade = grade_letter(row.score);
  return out;
}

// ---- Exercises ------------------------------------------------------------------------------

std::string shift_option_text(Language lang, std::uint32_t shift_every) {
  if (shift_every == 0) return std::string(word(lang, Text::no_shift));
  if (shift_every == 1) return std::string(word(lang, Text::every_repeat));
  // Just counts from 2 up reach this line, as 0 and 1 have phrases of their own; in Russian 3
  // takes the Few form and 5 the Many form.
  return join({word(lang, Text::every), " ", number(shift_every), " ", counted(lang, Text::repeat, shift_every)});
}

std::string exercise_settings_text(Language lang, NoteNames names, const ExerciseOutline& exercise,
                                   std::uint32_t repetitions) {
  std::string out;
  if (exercise.track_range) {
    out = note_range_text(names, exercise.track_range->low, exercise.track_range->high);
    out += kMiddleDot;
  } else {
    std::optional<std::int32_t> lo;
    std::optional<std::int32_t> hi;
    for (const GlideRange& g : exercise.glides) {
      // A glide may rise or fall, so both ends are compared for both limits.
      for (const float v : {g.from_midi, g.to_midi}) {
        if (!std::isfinite(v)) continue;
        // Ends are rounded to the nearest semitone before comparing, so 59.6 counts as 60 and is
        // labelled C4.
        const auto m = sat_round<std::int32_t>(v);
        // The limits start empty and the first finite value sets both, so no start value can leak
        // into the range.
        lo = lo ? std::min(*lo, m) : m;
        hi = hi ? std::max(*hi, m) : m;
      }
    }
    // The dot is added together with the range, so without one the text starts at the repetitions
    // and has no stray separator.
    if (lo && hi) out = join({note_label(names, *lo), "\u2013", note_label(names, *hi), kMiddleDot});
  }
  out += join({word(lang, Text::repetitions), ": ", number(repetitions), kMiddleDot, fixed(exercise.end_s, 0), " ",
               word(lang, Text::seconds_unit)});
  return out;
}

std::string exercise_summary_text(Language lang, bool generated, double length_s, std::uint32_t repetitions,
                                  std::uint8_t difficulty) {
  std::string out;
  // The length and its bullet appear for generated exercises alone; otherwise `length_s` is
  // ignored and the text starts with the repeat count.
  if (generated) out = join({fixed(length_s, 0), " ", word(lang, Text::seconds_unit), kBullet});
  // The names for easy, medium and hard must follow each other in the text table. The cap turns
  // any number above 2 into hard and keeps the lookup inside those three.
  const Text diff_text = text_after(Text::easy, std::min<unsigned>(difficulty, 2));
  out += join({number(repetitions), " ", counted(lang, Text::repeat, repetitions), kBullet, word(lang, diff_text)});
  return out;
}

}  // namespace tarlumen::app::kit
