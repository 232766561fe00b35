#pragma once
// The objective function, and what it keeps from one evaluation to the next.
#include <cstdint>
#include <span>
#include <vector>

namespace voxa {

void afun(double& value, std::span<const double> x, std::int32_t iprint);

struct AfunState {
  double yfun0 = 0;              // value of the last reference evaluation (iprint 1)
  double yfunm = 0;              // lowest value since then, that evaluation included
  std::int64_t evaluations = 0;  // calls, all of them
  std::vector<double> xbest;     // the point the best-result log holds
  std::vector<double> misfits;   // there, the misfit of each spectrum
  double penbest = 0;            // there, the bound penalty
};

inline AfunState afun_state;

// Back to the state at program start (for tests).
inline void reset_afun_state() { afun_state = AfunState{}; }

}  // namespace voxa
