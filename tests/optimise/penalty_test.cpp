// The bound penalty: soft zones, hard bounds, equal bounds and the lines.
#include <gtest/gtest.h>

#include "optimise/penalty.hpp"
#include "support/fit_tables.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;
using voxa::vd;

// Initialisers run outward bound to outward bound: hard lower, soft lower, soft upper, hard upper,
// so {-1, 0, 1, 2} is free from 0 to 1.
struct Bounds {
  double pminb, pmin, pmax, pmaxb;
};

class Penalty : public ::testing::Test {
 protected:
  // Writes the bounds into the global vd, so a test calls this before at(), which passes only the
  // point. The tables count from 1, the vector from 0.
  void set(std::vector<Bounds> b) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < b.size(); ++k) {
      std::string name = "V";
      name += std::to_string(k + 1);
      names.push_back(name);
    }
    set_tables({}, names);
    for (int k = 1; k <= int(b.size()); ++k) {
      vd.pminb(k) = b[std::size_t(k - 1)].pminb;
      vd.pmin(k) = b[std::size_t(k - 1)].pmin;
      vd.pmax(k) = b[std::size_t(k - 1)].pmax;
      vd.pmaxb(k) = b[std::size_t(k - 1)].pmaxb;
    }
  }
  // Penalty at x: its value, the hard flag and the console lines.
  std::string at(std::vector<double> x, double& pen, int& hard) {
    Console con;
    voxa::penalty(pen, hard, x);
    return con.text();
  }
};

TEST_F(Penalty, SoftZonesAndBounds) {
  set({{-1, 0, 1, 2}});
  // Inside a soft zone the expected share is the squared fraction of its width: 1.5 lies 0.5 into
  // the zone from 1 to 2, giving 0.25. From the hard bound outward it stays 1, even at -50. A line
  // shows variable, running total, value, soft bound and hard bound.
  struct Case {
    double x, pen;
    int hard;
    std::string line;
  } cases[] = {
      {0.0, 0.0, 0, ""},  // at the soft bounds: free
      {1.0, 0.0, 0, ""},
      {0.5, 0.0, 0, ""},
      {-0.5, 0.25, 0, ""},  // halfway into a soft zone
      {1.5, 0.25, 0, ""},
      {-0.1, 0.1 * 0.1, 0, ""},
      {-1.0, 1.0, 1, "Penalty<  1     1.000    -1.000     0.000    -1.000\n"},  // at a hard bound
      {2.0, 1.0, 1, "Penalty>  1     1.000     2.000     1.000     2.000\n"},
      {-50.0, 1.0, 1, "Penalty<  1     1.000   -50.000     0.000    -1.000\n"},
  };
  for (const auto& c : cases) {
    // Neither -1 is a valid result, so outputs left unwritten fail even where 0 is expected.
    double pen = -1;
    int hard = -1;
    EXPECT_EQ(at({c.x}, pen, hard), c.line) << c.x;
    EXPECT_DOUBLE_EQ(pen, c.pen) << c.x;
    EXPECT_EQ(hard, c.hard) << c.x;
  }
}

TEST_F(Penalty, EqualBoundsHaveNoSoftZone) {
  set({{0, 0, 1, 1}});
  double pen = 0;
  int hard = 0;
  EXPECT_EQ(at({-1e-9}, pen, hard), "Penalty<  1     1.000    -0.000     0.000     0.000\n");
  EXPECT_EQ(pen, 1.0);
  EXPECT_EQ(hard, 1);
  EXPECT_EQ(at({1.5}, pen, hard), "Penalty>  1     1.000     1.500     1.000     1.000\n");
  EXPECT_EQ(hard, 1);
  // A value exactly on coinciding bounds is free, unlike one on a hard bound with a soft zone
  // before it. Both outputs still hold 1 from the previous call, so the zeros also show they are
  // reset.
  EXPECT_EQ(at({0.0}, pen, hard), "");
  EXPECT_EQ(pen, 0.0);
  EXPECT_EQ(hard, 0);
}

TEST_F(Penalty, EveryViolationAddsItsOwnShareAndLine) {
  set({{-1, 0, 1, 2}, {-1, 0, 1, 2}, {-1, 0, 1, 2}});
  double pen = 0;
  int hard = 0;
  // Soft 0.25 for variable 1, then two hard bounds with running totals.
  EXPECT_EQ(at({1.5, -3.0, 7.0}, pen, hard),
            "Penalty<  2     1.250    -3.000     0.000    -1.000\n"
            "Penalty>  3     2.250     7.000     1.000     2.000\n");
  EXPECT_DOUBLE_EQ(pen, 2.25);
  // A flag, not a count: two violations still give 1.
  EXPECT_EQ(hard, 1);
}

}  // namespace
