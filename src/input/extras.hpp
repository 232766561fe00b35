#pragma once
// The weights and derived entries of a fit description, read from its lines
// with every fault found, each with the line it stands on. The run and
// `voxa --check` both take them from here, so that the two never judge a
// line differently.
#include <memory>
#include <string>
#include <vector>

#include "tables/derived_data.hpp"
#include "tables/expression.hpp"

namespace voxa::extras {

struct WeightsAt {
  int line = 0;
  int spectrum = 0;  // the spectrum entry it follows, from 1
  bool sum1 = false;
};

using DerivedAt = DerivedSymbol;

struct Fault {
  int line = 0;
  std::string text;  // what is wrong; after "; " how to mend it
};

struct Extras {
  std::vector<WeightsAt> weights;
  std::vector<DerivedAt> derived;
  std::vector<Fault> faults;  // by line
  bool empty() const { return weights.empty() && derived.empty() && faults.empty(); }
};

// Reads the lines of a fit description (line k at index k - 1).
Extras read(const std::vector<std::string>& lines);

}  // namespace voxa::extras
