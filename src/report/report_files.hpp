#pragma once
// The report of the error estimate: "voxa_report.txt" for people (also
// shown on standard output) and "voxa_report.json" for programs.
#include <cstdint>
#include <string>
#include <vector>

#include "report/estimate.hpp"

namespace voxa {

// What the fit itself contributes to the report.
struct FitFacts {
  std::int64_t evaluations = 0;  // evaluations of the objective
  double seconds = 0;            // wall time of the fit, start to the end of the minimiser
  double objective = 0;          // the lowest value of the objective
  std::vector<double> misfits;   // there, the misfit of each spectrum
};

// The people's text and the programs' text of one report.
std::string report_text(const Estimate& e, const FitFacts& fit);
std::string report_json(const Estimate& e, const FitFacts& fit);

// Writes both files, each replacing an earlier one only when complete.
void write_report_files(const std::string& text, const std::string& json);

}  // namespace voxa
