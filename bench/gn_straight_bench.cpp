// The comparison fit alone: gn_straight on a spectrum of 20,000 points with
// a margin of 200 model points on each side (so a broadening kernel of 401
// rows), a gap background and two templates; time per call, processor time
// of this thread, best of several rounds. Each call also writes "pspect"
// (in a temporary folder), as in a fit.
//
//   gn_straight_bench [points nmarg calls]   (default: 20000 200 50)
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "compare/gn_straight.hpp"
#include "tables/spectr.hpp"

namespace fs = std::filesystem;

namespace {

double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  const int nt = argc > 3 ? std::atoi(argv[1]) : 20000;
  const int nmarg = argc > 3 ? std::atoi(argv[2]) : 200;
  const int calls = argc > 3 ? std::atoi(argv[3]) : 50;
  const int nmod = 2;

  voxa::Spectr s;
  s.nt = nt;
  s.nmarg = nmarg;
  s.ntot = nt + 2 * nmarg;
  s.nmod = nmod;
  s.mlo = 1 - nmarg;
  s.mhi = nt + nmarg;
  s.de = 0.001;
  s.e1 = 700.0;
  s.e2 = s.e1 + (nt - 1) * s.de;
  s.emin = s.e1 - nmarg * s.de;
  s.emax = s.e2 + nmarg * s.de;
  // the width whose margin is nmarg: int(5 width / de + 1) = nmarg
  const double width = (nmarg - 0.5) * s.de / 5.0;
  s.fitpar(1) = s.fitpar(3) = width;
  s.fitpar(4) = 1.0;  // gap background
  s.yexp = voxa::Vec<double>(nt);
  s.ymod = voxa::Mat<double>(s.mlo, s.mhi, nmod, 0.0);
  s.wgt = voxa::Mat<double>(3, nmod, 1.0);
  for (int k = 1; k <= nt; ++k) {
    const double x = (s.e1 + (k - 1) * s.de - 710.0) / 1.5;
    s.yexp(k) = 0.2 + 1.0 / (1.0 + x * x) + 0.3 * std::atan(x);
  }
  for (int m = 1; m <= nmod; ++m) {
    for (int r = s.mlo; r <= s.mhi; ++r) {
      const double x = (s.e1 + (r - 1) * s.de - 710.0 - 0.1 * m) / 1.2;
      s.ymod(r, m) = 1.0 / (1.0 + x * x) + 0.5 + 0.3 * std::atan(x);
    }
  }

  const fs::path dir = fs::temp_directory_path() / ("voxa_gn_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  std::vector<double> work(static_cast<std::size_t>(nt));
  double best = 1e30, misfit = 0;
  voxa::CompareTrace trace;
  for (int round = 0; round < 5; ++round) {
    const double t0 = cpu_now();
    for (int c = 0; c < calls; ++c) misfit = voxa::gn_straight(s, work, 0, trace);
    best = std::min(best, (cpu_now() - t0) / calls);
  }
  std::printf(
      "gn_straight, %d points, nmarg %d (kernel of %d rows), %d templates: %.3f ms per call "
      "(misfit %.6f)\n",
      nt, nmarg, 2 * nmarg + 1, nmod, 1000.0 * best, misfit);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
