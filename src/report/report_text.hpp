#pragma once
// The report for people: "voxa_report.txt", also shown on standard output.
#include <string>

#include "report/report_view.hpp"

namespace voxa {

std::string render_text(const ReportView& v);

}  // namespace voxa
