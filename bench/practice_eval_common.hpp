// What practice_eval's subcommands share: the error forms and exit codes, and line splitting.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarlumen::bench::practice_eval {

inline constexpr const char* usage =
    "usage: practice_eval latency ONSETS_FILE [--rate HZ]\n"
    "       practice_eval range FRAMES_FILE\n";
inline constexpr int input_error_code = 1;
inline constexpr int usage_error_code = 2;

inline int usage_error(const std::string& reason) {
  std::fprintf(stderr, "practice_eval: %s\n%s", reason.c_str(), usage);
  return usage_error_code;
}

inline int input_error(const std::string& reason) {
  std::fprintf(stderr, "practice_eval: %s\n", reason.c_str());
  return input_error_code;
}

// Fields split on blanks, tabs and a trailing carriage return.
inline std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Subcommands: the arguments after the subcommand's name.
int run_latency(const std::vector<std::string>& args);
int run_range(const std::vector<std::string>& args);

}  // namespace tarlumen::bench::practice_eval
