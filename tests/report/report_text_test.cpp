// The report's text: a profile row whose note says several things keeps
// the whole of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "report/report_text.hpp"

namespace {

TEST(ReportText, AProfileNoteOfSeveralThingsIsWhole) {
  voxa::ReportView v;
  v.made = true;
  voxa::VariableRow row;
  row.symbol = "EP1";
  row.value = 708.0847;
  row.std_error = 0.044;
  row.flag = "";
  v.variables = {row};
  v.correlation = voxa::Matrix(1, 1, 1.0);
  voxa::ProfileRow p;
  p.symbol = "EP1";
  p.value = 708.0847;
  p.lower2 = std::numeric_limits<double>::quiet_NaN();
  p.lower1 = 708.0269;
  p.upper1 = 708.1231;
  p.upper2 = 708.1542;
  p.second_minimum = true;
  v.profiles = std::vector<voxa::ProfileRow>{p};
  const std::string text = voxa::render_text(v);
  EXPECT_NE(text.find("EP1                -     -0.0578     +0.0384     +0.0695  a second minimum: "
                      "the profile falls again; stays below the two-error rise within five "
                      "straight-line errors\n"),
            std::string::npos)
      << text;
}

}  // namespace
