#pragma once
// The fit tables filled by hand for tests of the code that reads them: the
// given constants and free variables with their symbols and limits.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/files.hpp"
#include "tables/voxa_data.hpp"

namespace voxa_test {

// Fit tables: the given constants (symbol, value) and free variables
// (symbol), in that order in the combined list.
inline void set_tables(const std::vector<std::pair<std::string, double>>& consts,
                       const std::vector<std::string>& vars) {
  using voxa::vd;
  vd = voxa::VoxaData{};
  const int nc = int(consts.size()), nv = int(vars.size());
  vd.ndimc = nc;
  vd.ndim0 = vd.ndim = nv;
  vd.ndi1 = nv + 1;
  vd.ndimv = vd.ndimvc = nc + nv;
  vd.constsymb = voxa::Vec<std::string>(std::max(nc, 1));
  vd.constval = voxa::Mat<double>(std::max(nc, 1), 5);
  vd.juse = voxa::Vec<std::int32_t>(std::max(nc, 1), 1);
  for (int c = 1; c <= nc; ++c) {
    vd.constsymb(c) = pad(consts[std::size_t(c - 1)].first, 4);
    vd.constval(c, 1) = consts[std::size_t(c - 1)].second;
  }
  vd.varsymbol = voxa::Vec<std::string>(std::max(nv, 1));
  vd.ivar = voxa::Vec<std::int32_t>(std::max(nv, 1));
  vd.iuse = voxa::Vec<std::int32_t>(std::max(nv, 1));
  for (int i = 1; i <= nv; ++i) {
    vd.varsymbol(i) = pad(vars[std::size_t(i - 1)], 4);
    vd.ivar(i) = i;
  }
  const int nr = std::max(nc + nv, 1);
  vd.ivc = voxa::Vec<std::int32_t>(nr);
  vd.jvc = voxa::Vec<std::int32_t>(nr);
  vd.gensymb = voxa::Vec<std::string>(nr);
  vd.genval = voxa::Mat<double>(nr, 5);
  int r = 0;
  for (int c = 1; c <= nc; ++c) {
    ++r;
    vd.ivc(r) = -c;
    vd.gensymb(r) = "_" + vd.constsymb(c);
    vd.genval(r, 1) = vd.constval(c, 1);
  }
  for (int q = 1; q <= nv; ++q) {
    ++r;
    vd.ivc(r) = q;
    vd.jvc(q) = r;
    vd.gensymb(r) = " " + vd.varsymbol(q);
  }
  const int nd = std::max(nv, 1);
  vd.p = voxa::Mat<double>(nd, nv + 1);
  vd.pmin = voxa::Vec<double>(nd, -1e9);
  vd.pminb = voxa::Vec<double>(nd, -2e9);
  vd.pmax = voxa::Vec<double>(nd, 1e9);
  vd.pmaxb = voxa::Vec<double>(nd, 2e9);
}

}  // namespace voxa_test
