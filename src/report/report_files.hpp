#pragma once
// The report of the error estimate: "voxa_report.txt" for people (also
// shown on standard output) and "voxa_report.json" for programs, both
// printed from one view of the estimate.
#include <string>

#include "report/estimate.hpp"
#include "report/report_view.hpp"

namespace voxa {

// The people's text and the programs' text of one report.
std::string report_text(const Estimate& e, const FitFacts& fit);
std::string report_json(const Estimate& e, const FitFacts& fit);

// Writes both files, each replacing an earlier one only when complete.
void write_report_files(const std::string& text, const std::string& json);

}  // namespace voxa
