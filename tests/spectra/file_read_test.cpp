// Measured spectrum files: the energy mesh, the intensity column, unit-RMS
// scaling and the normalised copy "nspect".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/fit_files.hpp"
#include "spectra/file_read.hpp"

namespace voxa_test {
namespace {

struct Mesh {
  double e1 = 0, e2 = 0, de = 0;
  std::int32_t nt = 0;
};

class FileRead : public FitDir {
 protected:
  CallOutcome mesh(const std::string& name, Mesh& m) {
    return call([&] { voxa::file_read_err(pad(name, 80), 1, m.e1, m.e2, m.de, m.nt); });
  }
  CallOutcome data(const std::string& name, const Mesh& m, std::int32_t ncol,
                   voxa::Vec<double>& y) {
    y = voxa::Vec<double>(m.nt);
    return call([&] { voxa::file_read_dat(y, m.nt, m.de, m.e1, pad(name, 80), ncol); });
  }
  static std::string found(const std::string& numbers, const std::string& name) {
    return cat(numbers, "  ", pad(name, 80), "\n");
  }
};

TEST_F(FileRead, MeshOfTheEnergyColumn) {
  write("two", "700 3\n700.25 4\n");
  Mesh m;
  CallOutcome o = mesh("two", m);
  ASSERT_FALSE(o.ended) << o.out;
  EXPECT_EQ(m.nt, 2);
  EXPECT_EQ(m.e1, 700.0);
  EXPECT_EQ(m.e2, 700.25);
  EXPECT_EQ(m.de, 0.25);
  EXPECT_EQ(o.out, found("  700.000  700.250    0.250    2", "two"));

  // The points end at the first line without a readable energy; a trailing
  // empty line changes nothing.
  for (const char* text : {"1 5\n2 5\n3 5\n\n", "1 5\n2 5\n3 5\n\n4 5\n",
                           "1 5\n2 5\n3 5\n# note\n4 5\n", "1,5\n2\t5\n3;5"}) {
    write("f", text);
    o = mesh("f", m);
    ASSERT_FALSE(o.ended) << text;
    EXPECT_EQ(m.nt, 3) << text;
    EXPECT_EQ(m.e2, 3.0) << text;
    EXPECT_EQ(m.de, 1.0) << text;
  }
  // Steps of 1 and 1.0099 are equidistant enough.
  write("f", "0 1\n1 1\n2.0099 1\n");
  o = mesh("f", m);
  EXPECT_FALSE(o.ended);
  EXPECT_EQ(o.out, found("    0.000    2.010    1.005    3", "f"));
}

TEST_F(FileRead, MeshFailures) {
  struct Case {
    std::string text;
    std::string out;
    std::string err;
  };
  const std::string tail = "   use plt_kelvor to inspect and fix by quendo\n";
  const std::vector<Case> cases{
      {"0 1\n1 1\n2.0101 1\n", "Error, non-equidistant mesh      1.0000      1.0101" + tail, ""},
      // falling energies, even equidistant ones
      {"2 1\n1 1\n0 1\n", "Error, non-equidistant mesh     -1.0000     -1.0000" + tail, ""},
      // all energies equal: no step
      {"5 1\n5 1\n5 1\n", "Error, non-equidistant mesh      0.0000      0.0000" + tail, ""},
      {"1 1\ninf 1\n", "Error, non-equidistant mesh************    Infinity" + tail, ""},
      {"1 1\n2 1\nnan 1\n", "Error, non-equidistant mesh      1.0000      1.0000" + tail, ""},
      {"1 1\n", cat(" Error init_spectr           1 ", pad("f", 80), "\n"), ""},
      {"1 1\nx\n2 1\n", cat(" Error init_spectr           1 ", pad("f", 80), "\n"), ""},
      // header lines are passed over: what follows them still needs two points
      {"energy intensity\n1 1\n", cat(" Error init_spectr           1 ", pad("f", 80), "\n"), ""},
      // no line with an energy: the first line is shown
      {"energy intensity\n# none\n", cat("ck_line1 ", pad("energy intensity", 80), "\n"),
       "STOP read ERROR\n"},
      // the energy must stand within the first 80 characters: the line is a
      // header line, and one point is left
      {std::string(80, ' ') + "1 1\n2 1\n",
       cat(" Error init_spectr           1 ", pad("f", 80), "\n"), ""},
  };
  for (const Case& c : cases) {
    write("f", c.text);
    Mesh m;
    const CallOutcome o = mesh("f", m);
    ASSERT_TRUE(o.ended) << c.text;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.out) << c.text;
    EXPECT_EQ(o.err, c.err) << c.text;
  }
}

// Lines before the first point whose first field is not a number (titles,
// comments, blank lines) are passed over, by the mesh and the intensities
// alike, and said on the console; after the first point an unreadable
// energy still ends the points.
TEST_F(FileRead, HeaderLinesArePassedOver) {
  write("h", "# sample A\nenergy intensity\n\n1 3\n2 4\n# end\n3 9\n");
  Mesh m;
  const CallOutcome o = mesh("h", m);
  ASSERT_FALSE(o.ended) << o.out;
  EXPECT_EQ(m.nt, 2);
  EXPECT_EQ(m.e1, 1.0);
  EXPECT_EQ(o.out, found("    1.000    2.000    1.000    2", "h") +
                       "        3 lines before the first point passed over\n");
  voxa::Vec<double> y;
  const CallOutcome d = data("h", m, 2, y);
  ASSERT_FALSE(d.ended) << d.out;
  EXPECT_DOUBLE_EQ(y(1) / y(2), 0.75);
}

TEST_F(FileRead, MissingOrEmptyFile) {
  fs::create_directory(dir / "adir");
  Mesh m;
  for (const char* name : {"absent", "adir"}) {
    const CallOutcome o = mesh(name, m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.out, cat("Error missing file ", pad(name, 80), "\n"));
    EXPECT_EQ(o.err, "STOP Error-file\n");
    voxa::Vec<double> y;
    const CallOutcome d = call([&] { voxa::file_read_dat(y, 0, 1.0, 0.0, pad(name, 80), 2); });
    EXPECT_EQ(d.out, o.out);
    EXPECT_EQ(d.err, o.err);
  }
  write("empty", "");
  const CallOutcome o = mesh("empty", m);
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("empty"), std::string::npos) << o.err;
}

TEST_F(FileRead, IntensitiesScaledToUnitRms) {
  write("f", "700.00 3\n700.25 4\n");
  Mesh m{700.0, 700.25, 0.25, 2};
  voxa::Vec<double> y;
  CallOutcome o = data("f", m, 2, y);
  ASSERT_FALSE(o.ended);
  EXPECT_EQ(o.out, cat("  RMS  2.5000E+00  multiplier  4.0000E-01  ", pad("f", 80), "\n"));
  EXPECT_DOUBLE_EQ(y(1), 1.2);
  EXPECT_DOUBLE_EQ(y(2), 1.6);
  EXPECT_EQ(read("nspect"), "  700.000  1.2000E+00\n  700.250  1.6000E+00\n");

  // Negative intensities count by their squares.
  write("f", "700.00 -3\n700.25 4\n");
  o = data("f", m, 2, y);
  EXPECT_EQ(o.out, cat("  RMS  2.5000E+00  multiplier  4.0000E-01  ", pad("f", 80), "\n"));
  EXPECT_EQ(read("nspect"), "  700.000 -1.2000E+00\n  700.250  1.6000E+00\n");

  // Column 1 is the energy itself; column 3 a third number.
  write("f", "3 0 1\n4 0 1\n");
  o = data("f", Mesh{3, 4, 1, 2}, 1, y);
  EXPECT_EQ(o.out, cat("  RMS  5.0000E+00  multiplier  2.0000E-01  ", pad("f", 80), "\n"));
  o = data("f", Mesh{3, 4, 1, 2}, 3, y);
  EXPECT_DOUBLE_EQ(y(1), 1 / std::sqrt(2.0));
}

TEST_F(FileRead, IntensityFailures) {
  struct Case {
    std::string text;
    std::int32_t ncol;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases{
      {"1 2 3\n2 2\n3 2 3\n", 3, "Error: reading  3 data columns\n", "STOP Error\n"},  // any point
      {"1 2 3\n2 2 3\n3 2\n", 3, "Error: reading  3 data columns\n", "STOP Error\n"},  // the last
      {"1 2\n2 x\n3 2\n", 2, "Error: reading  2 data columns\n", "STOP Error\n"},
      // the intensity must stand within the first 120 characters
      {"1 2\n2" + std::string(120, ' ') + "2\n3 2\n", 2, "Error: reading  2 data columns\n",
       "STOP Error\n"},
      {"1 2\n2 2\n3 2\n", 0, "Error: reading  0 data columns\n", "STOP Error\n"},
      {"1 0\n2 0\n3 0\n", 2, "Error RMS=0 for this exp spectrum\n", ""},
  };
  for (const Case& c : cases) {
    write("f", c.text);
    voxa::Vec<double> y;
    const CallOutcome o = data("f", Mesh{1, 3, 1, 3}, c.ncol, y);
    ASSERT_TRUE(o.ended) << c.text;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.out) << c.text;
    EXPECT_EQ(o.err, c.err) << c.text;
  }
}

TEST_F(FileRead, LargeFile) {
  std::vector<double> y(20000);
  for (std::size_t k = 0; k < y.size(); ++k) y[k] = 1.0 + double(k % 17);
  write_spectrum("big", 500.0, 0.125, y);
  Mesh m;
  ASSERT_FALSE(mesh("big", m).ended);
  EXPECT_EQ(m.nt, 20000);
  EXPECT_DOUBLE_EQ(m.de, 0.125);
  voxa::Vec<double> yexp;
  ASSERT_FALSE(data("big", m, 2, yexp).ended);
  double s = 0;
  for (int k = 1; k <= m.nt; ++k) s += yexp(k) * yexp(k);
  EXPECT_NEAR(s * m.de, 1.0, 1e-12);
  const std::string ns = read("nspect");
  EXPECT_EQ(std::count(ns.begin(), ns.end(), '\n'), 20000);
}

}  // namespace
}  // namespace voxa_test
