#pragma once

// The paired benchmarks' one argument of their own: --rounds=N, the number of A/B rounds (at
// least 1). Google Benchmark's own arguments are taken out before (benchmark::Initialize).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// The rounds asked for, defaultRounds when none; nothing (after a line on stderr) for an
// argument it does not know.
inline std::optional<int> RoundsFromArguments(int argc, char** argv, int defaultRounds) {
  int rounds = defaultRounds;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
    } else {
      std::fprintf(stderr, "unknown argument %s (--rounds=N and --benchmark_* are known)\n",
                   argv[i]);
      return std::nullopt;
    }
  }
  return rounds;
}
