// The session details of a finished attempt and their stored JSON text.
#include "game/finish.hpp"

#include <cmath>
#include <exception>

#include "tarlumen/core/log.hpp"
#include "tarlumen/formats/json.hpp"

namespace tarlumen::app::finish {

namespace {

constexpr std::string_view kLog = "tarlumen_app::game::finish";

// Makes NaN and infinity an absent value, which write_json stores as null.
std::optional<float> finite(std::optional<float> value) {
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

// The key goes out unescaped, so it must be a plain fixed name. An absent value still writes its
// key, so the object keeps its shape.
void append_metric(std::string& out, std::string_view key, std::optional<float> value) {
  out += '"';
  out += key;
  out += "\":";
  if (value) {
    formats::json::append_number_text(out, *value);
  } else {
    out += "null";
  }
}

std::string write_json(const SessionDetails& d) {
  std::string out;
  // A size estimate that saves reallocations, not a limit.
  out.reserve(160 + 32 * d.deviations.size());
  out += "{\"version\":";
  out += std::to_string(d.version);
  out += ",\"metrics\":{";
  append_metric(out, "mean_abs_error_cents", d.mean_abs_error_cents);
  out += ',';
  append_metric(out, "bias_cents", d.bias_cents);
  out += ',';
  append_metric(out, "stability_cents", d.stability_cents);
  out += "},\"phrases\":[";
  for (std::size_t i = 0; i < d.phrases.size(); ++i) {
    if (i) out += ',';
    out += '"';
    out += d.phrases[i];  // fixed lower-case words: nothing to escape
    out += '"';
  }
  out += "],\"notes_scored\":";
  out += std::to_string(d.notes_scored);
  out += ",\"notes_passed\":";
  out += std::to_string(d.notes_passed);
  out += ",\"deviations\":[";
  for (std::size_t i = 0; i < d.deviations.size(); ++i) {
    if (i) out += ',';
    out += '[';
    formats::json::append_number_text(out, d.deviations[i].time_s);
    out += ',';
    formats::json::append_number_text(out, d.deviations[i].cents);
    out += ']';
  }
  out += "]}";
  return out;
}

}  // namespace

SessionDetails session_details(const scoring::SessionResult& result) {
  SessionDetails d;
  d.mean_abs_error_cents = finite(result.mean_abs_error_cents);
  d.bias_cents = finite(result.bias_cents);
  d.stability_cents = finite(result.stability_cents);
  d.phrases.reserve(result.phrases.size());
  // SessionDetails holds views, not copies, so the grade codes must outlive it.
  for (const scoring::PhraseGrade grade : result.phrases) d.phrases.push_back(scoring::phrase_grade_code(grade));
  d.notes_scored = result.notes_scored;
  d.notes_passed = result.notes_passed;
  d.deviations = finite_deviations(result.deviations, kDeviationLimit);
  return d;
}

// Filters first and thins second, so that a non-finite point neither takes up a slot nor shifts
// the sampling.
std::vector<scoring::DeviationPoint> finite_deviations(std::span<const scoring::DeviationPoint> points,
                                                       std::size_t limit) {
  std::vector<scoring::DeviationPoint> kept;
  // This also keeps the division by limit further down away from zero.
  if (limit == 0) return kept;
  kept.reserve(points.size());
  for (const scoring::DeviationPoint& p : points) {
    if (std::isfinite(p.time_s) && std::isfinite(p.cents)) kept.push_back(p);
  }
  const std::size_t n = kept.size();
  if (n <= limit) return kept;
  std::vector<scoring::DeviationPoint> sampled;
  sampled.reserve(limit);
  // With 7 points and a limit of 3 the indices are 0, 7/3 = 2 and 14/3 = 4. As j stays below
  // limit, the index stays below n, and as n is greater than limit here, no point is taken twice.
  for (std::size_t j = 0; j < limit; ++j) {
    // In 128 bits so that j × n cannot wrap whatever the limit.
    const auto index = static_cast<std::size_t>(static_cast<unsigned __int128>(j) * n / limit);
    sampled.push_back(kept[index]);
  }
  return sampled;
}

// A failure to write costs only the details: session_row puts the returned "{}" in the row and the
// save goes on.
std::string session_details_json(const SessionDetails& details) {
  try {
    return write_json(details);
  } catch (const std::exception& e) {
    log::error(kLog, "cannot serialize session details", {{"error", e.what()}});
    return "{}";
  }
}

}  // namespace tarlumen::app::finish
