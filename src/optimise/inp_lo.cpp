// The best-result log "inp_lo", replaced whole at every improvement.
#include "optimise/inp_lo.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

void write_inp_lo(double value, double ymax, std::span<const double> x) {
  static const rec::Format F1("(a,f15.7,i6,2(3x,a,f11.4))");
  static const rec::Format F2("(2a,5f10.3)");
  static const rec::Format F3("(/2a8)");
  static const rec::Format F4("(2f8.4)");
  static const rec::Format F5("(90a6)");
  static const rec::Format F6("(90f6.2)");

  // Without spectra there is nothing to average over: the averages show 0.
  const double avg = sd.nspec > 0 ? value / sd.nspec : 0.0;

  rec::OutFile log("inp_lo", /*atomic=*/true);
  log.write(F1, "# yfun = ", value, vd.ndim, "avg", avg, "max", ymax);
  for (std::int32_t j = 1; j <= vd.ndimvc; ++j) {
    const std::int32_t v = vd.ivc(j);
    if (v > 0) {
      const double xv = x[std::size_t(v - 1)];
      log.write(F2, "variable ", vd.varsymbol(vd.ivar(v)), xv, vd.pmin(v), vd.pminb(v), vd.pmax(v), vd.pmaxb(v));
      vd.genval(vd.jvc(v), 1) = xv;
    } else {
      log.write(F2, "constant ", vd.constsymb(-v), vd.genval(j, 1), vd.genval(j, 2), vd.genval(j, 3), vd.genval(j, 4), vd.genval(j, 5));
    }
  }
  log.write(F3, "yfun", "yavg");
  log.write(F4, value, avg);

  const std::size_t n = std::size_t(vd.ndimvc);
  std::vector<double> shown(n);
  for (std::size_t j = 0; j < n; ++j) shown[j] = std::fmod(vd.genval(int(j) + 1, 1), 100.0);
  log.write(F5, std::span<const std::string>(vd.gensymb.data(), n));
  log.write(F6, std::span<const double>(shown));
  log.close();
}

}  // namespace voxa
