#pragma once
// The report for programs: "voxa_report.json", every number at full
// precision, so that a later fit can start exactly from the best point.
#include <string>

#include "report/report_view.hpp"

namespace voxa {

std::string render_json(const ReportView& v);

}  // namespace voxa
