// The stand-in model program: reads an INPUT as voxa writes it and leaves
// exactly one spect file of spect_numpts lines with every result column.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/workdir.hpp"

namespace {

using namespace voxa_test;

class Kelvor : public WorkDir {
 protected:
  int run() {
    const int rc = std::system(VOXA_STANDINS "/kelvor > log_kelvor 2> err_kelvor");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // The spectrum: one row of six numbers per line.
  std::vector<std::vector<double>> spectrum() {
    std::vector<std::vector<double>> rows;
    for (const auto& l : lines_of(slurp("spect_out"))) {
      std::istringstream in(l);
      std::vector<double> r;
      for (double v; in >> v;) r.push_back(v);
      rows.push_back(r);
    }
    return rows;
  }
  std::vector<std::string> spect_files() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string n = e.path().filename().string();
      if (n.rfind("spect", 0) == 0) v.push_back(n);
    }
    return v;
  }
};

const char* const kInput =
    "#inputfile_model fe.tmpl                                                       \n"
    "# iron L3 edge                                                                  \n"
    "peak     707.500   1.000   0.800   0.300                                        \n"
    "peak  9998.999-998.000   1.200  -0.200                                          \n"
    "edge     708.000   0.200   1.000   # step                                       \n"
    "background 0.01, 0.001\n"
    "scale   2.000\n"
    "spect_emin  700.000\n"
    "spect_emax  720.000\n"
    "spect_numpts     81\n"
    "GSanalyze\n"
    "QNprint 21\n";

TEST_F(Kelvor, WritesOneSpectFileWithEveryColumn) {
  spit("INPUT", kInput);
  ASSERT_EQ(run(), 0) << slurp("err_kelvor");
  EXPECT_EQ(spect_files(), std::vector<std::string>{"spect_out"});
  auto rows = spectrum();
  ASSERT_EQ(rows.size(), 81u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& r = rows[k];
    ASSERT_EQ(r.size(), 6u);
    EXPECT_NEAR(r[0], 700.0 + 0.25 * double(k), 1e-9);
    EXPECT_NEAR(r[3], r[1] - r[2], 1e-12);
    EXPECT_NEAR(r[4], r[1] + r[2], 1e-12);
    EXPECT_NEAR(r[5], r[4] / 2, 1e-12);
    EXPECT_GT(r[1], 0);
    EXPECT_GT(r[2], 0);
  }
  // Polarisation 1 at 707.5, times the scale 2: the first line at its
  // maximum (1.3), a quarter of the edge, the background, and the far tail
  // of the second line (height -998, factor 0.8, half width 0.6).
  const double far = 9998.999 - 707.5;
  EXPECT_NEAR(rows[30][1], 2 * (1.3 + 0.05 + 0.01 + 0.0075 - 998 * 0.8 * 0.36 / (far * far + 0.36)),
              1e-12);
  // The log lists the features and 21 points.
  EXPECT_EQ(lines_of(slurp("log_kelvor")).size(), 2u + 4u + 21u + 1u);
}

TEST_F(Kelvor, SmoothInEveryNumber) {
  // A small change of any number gives a small change of the spectrum.
  auto at = [&](const std::string& peak) {
    spit("INPUT", peak + "\nedge 705 0.5 2\nspect_emin 700\nspect_emax 710\nspect_numpts 41\n");
    EXPECT_EQ(run(), 0);
    return spectrum();
  };
  const auto base = at("peak 705.000 1.000 1.000 0.200");
  for (const char* moved : {"peak 705.001 1.000 1.000 0.200", "peak 705.000 1.001 1.000 0.200",
                            "peak 705.000 1.000 1.001 0.200", "peak 705.000 1.000 1.000 0.201"}) {
    const auto next = at(moved);
    double diff = 0;
    for (std::size_t k = 0; k < base.size(); ++k) {
      for (int c = 1; c <= 5; ++c) diff = std::max(diff, std::fabs(next[k][c] - base[k][c]));
    }
    EXPECT_GT(diff, 0) << moved;
    EXPECT_LT(diff, 0.01) << moved;
  }
}

TEST_F(Kelvor, BadInputFailsWithoutResult) {
  for (const char* bad :
       {"peek 1 2 3\n", "peak 1 2\n", "peak ******** 1 1\n", "spect_emin 1\nspect_emax 2\n",
        "spect_emin 1\nspect_emax 2\nspect_numpts 2.5\n"}) {
    spit("INPUT", bad);
    EXPECT_EQ(run(), 1) << bad;
    EXPECT_TRUE(spect_files().empty()) << bad;
    EXPECT_EQ(slurp("err_kelvor").rfind("kelvor: INPUT", 0), 0u) << bad;
  }
  fs::remove("INPUT");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(slurp("err_kelvor"), "kelvor: cannot open INPUT\n");
}

}  // namespace
