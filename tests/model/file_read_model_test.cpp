// The model result reader: column and dichroism modes, size and rescaling,
// and every failure line and stop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/listread.hpp"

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

// The reference: every point read by the general free-format reader, one
// read (and its continuation lines) per point, as the column codes say.
// False when a point cannot be read.
bool read_generally(const std::string& path, std::vector<double>& y, int mskip) {
  auto in = voxa::rec::LineFile::open(path);
  double va = 0, vb = 0, value = 0;
  for (double& out : y) {
    voxa::rec::ListReader r(*in);
    r.skip_real();
    if (mskip >= 0) {
      for (int k = 0; k < mskip; ++k) r.skip_real();
      r(value);
      out = value;
    } else {
      r(va);
      r(vb);
      r.skip_real();
      out = va - vb;
    }
    if (r.status() != voxa::rec::Status::ok) return false;
  }
  return true;
}

// Results as a model program writes them, now and then with a line of
// another shape (other separators, nulls, repeats, a slash, other forms of
// numbers, a line that runs on to the next, something that is no number),
// read the same as by the general reader: the same values, down to the bit,
// and the same failures, for every column code.
TEST_F(ReadModel, EveryLineReadsAsByTheGeneralReader) {
  // clang-format off
  const char* const odd[] = {",", ", ", " ;", "\t", ",,", " , ,", "/", "3*", "2*0.75", "1*", "x",
                             "'1.5'", "1.5d0", "2.5-1", "2.5+1", "Inf", "-nan", "1e999", ".", "+",
                             "5.", ".5", "-0", "1.5x", "0.5/", "1e-5", "7e", "1.2.3",
                             "0003.25000000000000000000000001"};
  // clang-format on
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int compared = 0, failed = 0, plain_files = 0;
  for (int file = 0; file < 300; ++file) {
    // one line in `rarity` has something odd in it; a few files none at all
    const int rarity = file % 10 == 0 ? 1000000 : 2 + file % 40;
    std::string text;
    char buf[64];
    for (int line = 0; line < 40; ++line) {
      std::snprintf(buf, sizeof buf, "%.4f", 700.0 + 0.05 * line);
      text += buf;
      const int items = line % rarity == 1 ? int(random() % 7) : 5;
      for (int k = 0; k < items; ++k) {
        const double v = unit(random) * std::pow(10.0, int(random() % 9) - 4);
        std::snprintf(buf, sizeof buf, random() % 3 ? "%.17g" : "%.19g", v);
        if (line % rarity == 1 && random() % 4 == 0) {
          text += std::string(" ") + odd[random() % std::size(odd)];
        }
        text += random() % 8 ? " " : "  ";
        text += buf;
      }
      text += "\n";
    }
    spit("mspect", text);
    if (rarity > 1000) ++plain_files;
    for (int mskip : {0, 1, 2, 3, -1}) {
      std::vector<double> want(30, -7.0), got(30, -7.0);
      const bool ok = read_generally("mspect", want, mskip);
      double rms = 0, largest[2] = {0, 0};
      const voxa::ModelRead r =
          voxa::read_model_result("mspect", got.data(), 30, 0.5, mskip, rms, 0, largest);
      const bool read = r == voxa::ModelRead::ok || r == voxa::ModelRead::rms_zero ||
                        r == voxa::ModelRead::rms_not_finite;
      ++compared;
      if (!ok) ++failed;
      EXPECT_EQ(read, ok) << "code " << mskip << " in\n" << text;
      for (std::size_t i = 0; ok && read && i < want.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]))
            << "point " << i << ", code " << mskip << ": " << got[i] << ", not " << want[i]
            << " in\n"
            << text;
      }
    }
  }
  // both outcomes and files without any odd line have been met
  EXPECT_GT(failed, compared / 10);
  EXPECT_LT(failed, compared * 9 / 10);
  EXPECT_GT(plain_files, 0);
}

}  // namespace
