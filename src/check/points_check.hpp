#pragma once
// The window and sigma entries of a fit description against the measured
// files they concern: what stops a run on them. A run looks at the same
// before it deletes anything; `voxa --check` reports every one.
#include <string>
#include <vector>

#include "check/description.hpp"
#include "check/findings.hpp"

namespace voxa::check {

// A fault of a window or sigma entry: the file and line it is found on
// (input_voxa for the entries, the measured file for its points) and the
// text of the run's message after "Error FILE:LINE: ".
struct PointFaultAt {
  std::string file;
  int line = 0;
  std::string text;
};

// Every fault, in the order a run meets them: the entries themselves, then
// spectrum by spectrum its window and its uncertainties. A measured file
// that a run could not read at all is left to the other checks.
std::vector<PointFaultAt> point_entry_faults(const Description& d);

// The faults as errors of `voxa --check`.
void check_point_entries(const Description& d, Findings& f);

// The notes of lines that begin with the keyword of an entry that an
// earlier voxa read as a note.
void check_later_keywords(const Description& d, Findings& f);

}  // namespace voxa::check
