// The two report files, each printed from the view of the estimate.
#include "report/report_files.hpp"

#include "base/files.hpp"
#include "report/extras_report.hpp"
#include "report/report_json.hpp"
#include "report/report_text.hpp"

namespace voxa {

std::string report_text(const Estimate& e, const FitFacts& fit) {
  const ReportView v = report_view(e, fit);
  return render_text(v) + extras_report(v);
}

std::string report_json(const Estimate& e, const FitFacts& fit) {
  return render_json(report_view(e, fit));
}

void write_report_files(const std::string& text, const std::string& json) {
  rec::OutFile txt("voxa_report.txt", true);
  txt.put(text);
  txt.close();
  rec::OutFile js("voxa_report.json", true);
  js.put(json);
  js.close();
}

}  // namespace voxa
