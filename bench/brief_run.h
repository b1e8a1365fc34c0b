// Whether this run is the brief one that only checks that every benchmark still runs
// (CI's, with a tiny --benchmark_min_time): benchmarks whose cases take seconds each
// then register a small case of each kind. Read from the command line itself, since
// benchmarks register before main parses it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace quon_bench {

inline bool BriefRun() {
  constexpr double kBriefMinTime = 0.1;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string flag = "--benchmark_min_time=";
  for (std::string argument; std::getline(in, argument, '\0');) {
    if (argument.rfind(flag, 0) == 0) return std::strtod(argument.c_str() + flag.size(), nullptr) < kBriefMinTime;
  }
  return false;
}

}  // namespace quon_bench
