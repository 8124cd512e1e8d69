// practice_eval: runs recorded input through the practice screens' own logic and prints what
// they made of it as one JSON object on one line. Checks compare this output: keep it stable.
//
// practice_eval latency ONSETS_FILE [--rate HZ]
// practice_eval range FRAMES_FILE
//
// Exit 2 for usage errors, 1 for an unreadable file or a malformed line.
#include <string>
#include <vector>

#include "practice_eval_common.hpp"

int main(int argc, char** argv) {
  namespace pe = tarlumen::bench::practice_eval;
  if (argc < 2) return pe::usage_error("missing subcommand");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "latency") return pe::run_latency(args);
  if (command == "range") return pe::run_range(args);
  return pe::usage_error("unknown subcommand: " + command);
}
