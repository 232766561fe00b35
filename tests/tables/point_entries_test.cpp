// The window and sigma entries: which spectrum entry each belongs to, and
// the entries a run cannot take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spectra/point_select.hpp"
#include "tables/point_entries.hpp"

namespace {

using voxa::entry::collect_point_entries;
using voxa::entry::PointEntries;
using voxa::entry::PointFault;

TEST(PointEntries, BelongToTheSpectrumEntryAbove) {
  // The numbers beside the entries are positions counted from 1, which is how window_line,
  // sigma_line and a fault's line count too.
  const std::vector<std::string> lines = {
      "spectrum 2  0.0  0.0  XASR  a.dat",  // 1
      "window  700.0  720.5",               // 2
      "model  1.0  t.inp",                  // 3
      "sigma 3",                            // 4
      "spectrum 2  0.0  0.0  XASR  b.dat",  // 5
      "model  1.0  t.inp",                  // 6
      " window 1 2",                        // 7: a note
      "Sigma 3",                            // 8: a note
      "spectrum 2  0.0  0.0  XASR  c.dat",  // 9
      "window\t1e3,2e3",                    // 10
  };
  std::vector<PointFault> faults;
  const std::vector<PointEntries> v = collect_point_entries(lines, faults, 100);
  // An assertion rather than an expectation, because the checks below index v up to 2.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(v[0].window_line, 2);
  EXPECT_EQ(v[0].window.emin, 700.0);
  EXPECT_EQ(v[0].window.emax, 720.5);
  EXPECT_EQ(v[0].sigma_line, 4);
  EXPECT_EQ(v[0].sigma_col, 3);
  EXPECT_FALSE(v[1].windowed());
  EXPECT_FALSE(v[1].has_sigma());
  // A tab after the keyword, a comma between the bounds and exponent notation are all accepted:
  // 1e3 reads as 1000.
  EXPECT_EQ(v[2].window.emin, 1000.0);
  EXPECT_FALSE(v[2].has_sigma());
}

TEST(PointEntries, EntriesThatCannotBeTaken) {
  struct Case {
    std::vector<std::string> lines;
    int line;
    const char* says;
  };
  // A spectrum entry that raises no fault itself, so the single fault expected in each case comes
  // from the line under test.
  const std::string s = "spectrum 2  0.0  0.0  XASR  a.dat";
  const std::vector<Case> cases = {
      {{"window 1 2", s}, 1, "before any spectrum entry"},
      {{"sigma 3", s}, 1, "before any spectrum entry"},
      {{s, "window of the scan"}, 2, "cannot be read"},
      {{s, "window 700"}, 2, "cannot be read"},
      {{s, "window 700 nan"}, 2, "cannot be read"},
      {{s, "window,,720"}, 2, "cannot be read"},
      {{s, "window 720 700"}, 2, "must lie below"},
      {{s, "window 700 700"}, 2, "must lie below"},
      {{s, "window 1 2", "window 1 3"}, 3, "second window entry"},
      {{s, "sigma"}, 2, "cannot be read"},
      {{s, "sigma 0"}, 2, "cannot be read"},
      {{s, "sigma 2.5"}, 2, "cannot be read"},
      {{s, "sigma 3", "sigma 4"}, 3, "second sigma entry"},
  };
  for (const Case& c : cases) {
    std::vector<PointFault> faults;
    collect_point_entries(c.lines, faults, 100);
    // Exactly one fault is required before faults[0] is read; a mismatch ends the whole test,
    // leaving the later cases unrun.
    ASSERT_EQ(faults.size(), 1u) << c.lines.back();
    EXPECT_EQ(faults[0].line, c.line) << c.lines.back();
    EXPECT_NE(faults[0].text.find(c.says), std::string::npos) << faults[0].text;
  }
}

// A window holds the points of the mesh between its bounds, a bound written
// as a measured energy included whatever the rounding of the mesh.
TEST(PointEntries, WindowPoints) {
  // 0.1 steps from 700: 700.3 is not exactly 700 + 3 * 0.1
  const voxa::WindowPoints w = voxa::window_points(700.0, 0.1, 21, {700.3, 701.0});
  // Points count from 1: 700.3 is the 4th and 701.0 the 11th, which makes 11 - 4 + 1 = 8 points.
  EXPECT_EQ(w.first, 4);
  EXPECT_EQ(w.count, 8);
  EXPECT_EQ(voxa::window_points(700.0, 0.1, 21, {690.0, 699.99}).count, 0);
  // Bounds beyond the mesh are cut to its 21 points, 700 to 702.
  EXPECT_EQ(voxa::window_points(700.0, 0.1, 21, {690.0, 800.0}).count, 21);
  EXPECT_NE(
      voxa::window_fault({701.95, 702.5}, 1, 700, 702, "a.dat").find("holds 1 measured point,"),
      std::string::npos);
  EXPECT_NE(voxa::window_fault({800, 900}, 0, 700, 702, "a.dat").find("lies outside"),
            std::string::npos);
  // An empty text means the window has no fault.
  EXPECT_EQ(voxa::window_fault({700, 702}, 3, 700, 702, "a.dat"), "");
}

}  // namespace
