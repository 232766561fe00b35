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

// A profile end nearer to the best value than one input resolution says
// so in words of its own: the model saw no value in between.
TEST(ReportText, AProfileEndWithinOneInputResolutionSaysSo) {
  voxa::ReportView v;
  v.made = true;
  voxa::VariableRow row;
  row.symbol = "EP1";
  row.value = 708.0847;
  row.std_error = 0.0004;
  row.flag = "";
  v.variables = {row};
  v.correlation = voxa::Matrix(1, 1, 1.0);
  voxa::ProfileRow p;
  p.symbol = "EP1";
  p.value = 708.0847;
  p.resolution = 0.001;
  p.lower2 = 708.0839;
  p.lower1 = 708.0843;
  p.upper1 = 708.0851;
  p.upper2 = 708.0855;
  voxa::ProfileRow wide = p;
  wide.lower2 = 708.0807;
  wide.lower1 = 708.0827;
  wide.upper1 = 708.0867;
  wide.upper2 = 708.0887;
  const char* const note =
      "within one input resolution 0.001 of the best value: the model sees no value in between, "
      "the end is interpolated";
  v.profiles = std::vector<voxa::ProfileRow>{p};
  std::string text = voxa::render_text(v);
  EXPECT_NE(text.find(std::string("+0.0008  ") + note + "\n"), std::string::npos) << text;
  v.profiles = std::vector<voxa::ProfileRow>{wide};
  text = voxa::render_text(v);
  EXPECT_EQ(text.find(note), std::string::npos) << text;
  EXPECT_NE(text.find("+0.004\n"), std::string::npos) << text;
}

}  // namespace
