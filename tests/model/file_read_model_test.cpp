// The model result reader: column and dichroism modes, size and rescaling,
// and every failure line and stop.
#include <gtest/gtest.h>

#include <cmath>

#include "model/file_read_model.hpp"
#include "support/as_program.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;

class ReadModel : public WorkDir {
 protected:
  // Reads n points of "mspect" (holding `text`) without rescaling.
  std::vector<double> read(const std::string& text, int n, int mskip, double& rms) {
    spit("mspect", text);
    std::vector<double> y(std::size_t(n), -7.0);
    voxa::file_read_model(y.data(), n, 0.5, mskip, rms, 0);
    return y;
  }
  // The stop of reading `text`: the console line and the stop text.
  void expect_stop(const std::string& text, int n, int mskip, const std::string& line,
                   const std::string& stop_re) {
    spit("mspect", text);
    EXPECT_EXIT(voxa_test::as_program([&] {
                  std::freopen("console.txt", "w", stdout);
                  std::vector<double> y(static_cast<std::size_t>(n));
                  double rms = 0;
                  voxa::file_read_model(y.data(), n, 0.5, mskip, rms, 1);
                }),
                ::testing::ExitedWithCode(1), stop_re);
    EXPECT_EQ(slurp("console.txt"), line + "\n");
  }
};

TEST_F(ReadModel, ColumnCodesPickTheirValue) {
  const std::string text = "700.0 1.5 9.9\n700.5 2.5 8.9\n";
  double rms = 0;
  EXPECT_EQ(read(text, 2, 0, rms), (std::vector<double>{1.5, 2.5}));
  EXPECT_DOUBLE_EQ(rms, std::sqrt(0.5 * (1.5 * 1.5 + 2.5 * 2.5)));
  EXPECT_EQ(read(text, 2, 1, rms), (std::vector<double>{9.9, 8.9}));
  // Commas separate as well; numbers after the one needed are ignored.
  EXPECT_EQ(read("1,2,3,4,5,6\n1,2,3,4,5,7\n", 2, 3, rms), (std::vector<double>{5, 5}));
}

TEST_F(ReadModel, ExtraLinesAreIgnored) {
  double rms = 0;
  EXPECT_EQ(read("1 1\n2 2\n3 3\n4 4\n", 2, 0, rms), (std::vector<double>{1, 2}));
}

TEST_F(ReadModel, ShortLineContinuesOnTheNext) {
  // Point 1 takes 700 and 1 from line 1 and its value, 701, from line 2;
  // point 2 starts on line 3.
  double rms = 0;
  EXPECT_EQ(read("700 1\n701 2 3\n702 4 5\n", 2, 1, rms), (std::vector<double>{701, 5}));
}

TEST_F(ReadModel, DichroismModes) {
  const std::string text = "1 2 1 0\n2 4 3 0\n3 1 6 0\n";
  double rms = 0;
  EXPECT_EQ(read(text, 3, -1, rms), (std::vector<double>{1, 1, -5}));
  auto y = read(text, 3, -2, rms);
  EXPECT_DOUBLE_EQ(y[0], 0.5 - 1.0 / 6);
  EXPECT_DOUBLE_EQ(y[1], 1.0 - 0.5);
  EXPECT_DOUBLE_EQ(y[2], 0.25 - 1.0);
}

TEST_F(ReadModel, RescalesToUnitSizeAndReturnsTheSizeBefore) {
  spit("mspect", "0 3\n0 4\n");
  std::vector<double> y(2);
  double rms = 0;
  voxa::file_read_model(y.data(), 2, 0.25, 0, rms, 1);
  EXPECT_DOUBLE_EQ(rms, 2.5);
  EXPECT_DOUBLE_EQ(y[0], 1.2);
  EXPECT_DOUBLE_EQ(y[1], 1.6);
  EXPECT_DOUBLE_EQ(std::sqrt(0.25 * (y[0] * y[0] + y[1] * y[1])), 1.0);
}

TEST_F(ReadModel, MissingFileStops) {
  EXPECT_EXIT(voxa_test::as_program([&] {
                std::freopen("console.txt", "w", stdout);
                std::vector<double> y(2);
                double rms = 0;
                voxa::file_read_model(y.data(), 2, 0.5, 0, rms, 1);
              }),
              ::testing::ExitedWithCode(1), "^STOP Error\n$");
  EXPECT_EQ(slurp("console.txt"), "Error opening model result spectrum\n");
}

TEST_F(ReadModel, ColumnReadFailures) {
  // Code 2 needs four numbers a point: the second point runs out of lines.
  expect_stop("700.0 1.5 9.9\n700.5 2.5 8.9\n", 2, 2, "Error reading model result spectrum",
              "^STOP Error\n$");
  expect_stop("1 1\n", 2, 0, "Error reading model result spectrum", "^STOP Error\n$");
  expect_stop("1 x\n2 2\n", 2, 0, "Error reading model result spectrum", "^STOP Error\n$");
}

TEST_F(ReadModel, DichroismReadFailureNeedsTheFourthNumber) {
  expect_stop("1 2 3\n1 2 3\n", 2, -1, "Error reading Model result spectrum", "^STOP Error\n$");
}

TEST_F(ReadModel, AllZeroSpectrumStopsWithoutText) {
  expect_stop("1 2 2 0\n2 3 3 0\n", 2, -1, "Error RMS=0 for this spectrum ", "^$");
}

TEST_F(ReadModel, LinearDichroismNeedsPositiveMaxima) {
  expect_stop("1 -2 3 0\n2 -1 1 0\n", 2, -2, "Error normalizing for XLD  0.0E+00  3.0E+00",
              "^STOP Error XLD\n$");
}

}  // namespace
