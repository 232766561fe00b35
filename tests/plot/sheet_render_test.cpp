// The summary sheet drawn by the stand-in plotting tool and rendered by
// Ghostscript: no PostScript error, and every panel in its place with the
// measured spectrum, the fit, the difference and the label.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/format.hpp"
#include "plot/mk_plots.hpp"
#include "support/workdir.hpp"

namespace voxa {
namespace {

using voxa_test::slurp;
using voxa_test::spit;
namespace fs = std::filesystem;

// The suite's install step brings Ghostscript, so its absence is a failure:
// a skip here would let a green run hide an untested sheet.
bool have_gs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }
constexpr const char* kNoGs =
    "gs not found: scripts/install-test-deps.sh installs Ghostscript (package ghostscript)";

// A fitted-spectrum file like the comparison writes: energy, fit,
// difference, measured.
void write_spectrum(const std::string& name, int shape) {
  rec::OutFile out(name);
  for (int i = 0; i < 120; ++i) {
    const double e = 700.0 + 0.25 * i;
    const double peak = std::exp(-std::pow((e - 710.0 - shape) / (1.5 + 0.3 * shape), 2));
    const double measured =
        peak + 0.2 * std::atan((e - 712.0) / 2.0) + 0.35 + 0.01 * std::sin(3.0 * i);
    const double fit = peak + 0.2 * std::atan((e - 712.0) / 2.0) + 0.35;
    out.write("(f10.3,1p,9e14.3)"_fmt, e, fit, fit - measured, measured);
  }
  out.close();
}

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  // A binary PPM ("P6"), comments in the header allowed.
  bool read(const std::string& path) {
    const std::string data = slurp(path);
    std::size_t pos = 0;
    auto token = [&]() -> std::string {
      for (;;) {
        while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
        if (pos < data.size() && data[pos] == '#') {
          while (pos < data.size() && data[pos] != '\n') ++pos;
          continue;
        }
        break;
      }
      const std::size_t b = pos;
      while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
      return data.substr(b, pos - b);
    };
    if (token() != "P6") return false;
    w = std::atoi(token().c_str());
    h = std::atoi(token().c_str());
    if (std::atoi(token().c_str()) != 255) return false;
    ++pos;  // the single white space after the header
    if (w <= 0 || h <= 0 || data.size() < pos + std::size_t(w) * std::size_t(h) * 3) return false;
    rgb.assign(data.begin() + std::ptrdiff_t(pos), data.end());
    return true;
  }
  // Pixels of each colour in the rectangle [x0, x1) x [y0, y1) (pixels from
  // the top left).
  struct Counts {
    int red = 0, green = 0, blue = 0, black = 0;
  };
  Counts count(int x0, int y0, int x1, int y1) const {
    Counts c;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
        const int r = p[0], g = p[1], b = p[2];
        if (r > 200 && g < 80 && b < 80) ++c.red;
        if (g > 90 && g < 180 && r < 80 && b < 80) ++c.green;
        if (b > 200 && r < 80 && g < 80) ++c.blue;
        if (r < 60 && g < 60 && b < 60) ++c.black;
      }
    return c;
  }
};

class SheetRender : public voxa_test::WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    path_first({VOXA_STANDINS, bin()});
  }
  // Makes the sheet for n spectrum entries and renders it at 72 dpi, cropped
  // to its bounding box; fails on any PostScript error.
  Image sheet(int n) {
    std::string input;
    for (int j = 1; j <= n; ++j) {
      input += "spectrum 2 0.3 0 XAS spectrum_" + std::to_string(j) + ".dat\n";
      char name[8];
      std::snprintf(name, sizeof name, "p%d", 100 + j);
      write_spectrum(name, j);
    }
    spit("input_voxa", input);
    ::testing::internal::CaptureStdout();
    mk_plots();
    rec::depose();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists("graph.ps"));
    const int rc = std::system(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=sheet.ppm "
        "graph.ps > gs.log 2>&1");
    const std::string log = slurp("gs.log");
    EXPECT_EQ(rc, 0) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    Image img;
    EXPECT_TRUE(img.read("sheet.ppm"));
    return img;
  }
};

// Panel j of a sheet of several panels: 240 across and 195 up per step from
// (0, 40), drawn at 0.55 of the graph, whose drawing lies within 70..500 by
// 6..360; the page is cropped at (35, 42) with the given height.
void expect_panel(const Image& img, int j, int top) {
  const int col = (j - 1) % 2, row = (j - 1) / 2;
  const double x0 = 240.0 * col + 0.55 * 70 - 35, x1 = 240.0 * col + 0.55 * 500 - 35;
  const double y0 = 40 + 195.0 * row + 0.55 * 6, y1 = 40 + 195.0 * row + 0.55 * 360;
  const auto c = img.count(int(x0), int(top - y1), int(x1), int(top - y0));
  EXPECT_GT(c.red, 20) << "fit of panel " << j;
  EXPECT_GT(c.green, 10) << "difference of panel " << j;
  EXPECT_GT(c.blue, 10) << "label of panel " << j;
  EXPECT_GT(c.black, 100) << "axes and measured spectrum of panel " << j;
}

TEST_F(SheetRender, OnePanel) {
  ASSERT_TRUE(have_gs()) << kNoGs;
  const Image img = sheet(1);
  EXPECT_EQ(img.w, 430);
  EXPECT_EQ(img.h, 354);
  const auto c = img.count(0, 0, img.w, img.h);
  EXPECT_GT(c.red, 50);
  EXPECT_GT(c.green, 20);
  EXPECT_GT(c.blue, 20);
}

TEST_F(SheetRender, ThreePanelsInTwoRows) {
  ASSERT_TRUE(have_gs()) << kNoGs;
  const Image img = sheet(3);
  EXPECT_EQ(img.w, 480);
  EXPECT_EQ(img.h, 430 - 42);
  for (int j = 1; j <= 3; ++j) expect_panel(img, j, 430 - 42);
  // the place of a fourth panel stays empty
  const auto empty = img.count(240, 0, img.w, 150);
  EXPECT_EQ(empty.red + empty.green + empty.blue + empty.black, 0);
}

TEST_F(SheetRender, NineEntriesShowEightPanels) {
  ASSERT_TRUE(have_gs()) << kNoGs;
  const Image img = sheet(9);
  EXPECT_EQ(img.h, 820 - 42);
  for (int j = 1; j <= 8; ++j) expect_panel(img, j, 820 - 42);
}

}  // namespace
}  // namespace voxa
