// The fit description reader on a whole "input_voxa" with small measured
// spectrum files and model templates beside it: it either fills the tables
// consistently or ends the run with a message.
//
// Input: the text of "input_voxa", then further files, each introduced by a
// line "@@ NAME" (see split_files).
#include <string>

#include "harness.hpp"
#include "input/parse0.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"
#include "targets.hpp"

namespace voxa::fuzz {

namespace {

// The invariants of the tables once the reader has returned.
void check_tables() {
  check(vd.ndimv == vd.ndim0 + vd.ndimc, "ndimv = ndim0 + ndimc");
  check(vd.ndim >= 0 && vd.ndim <= vd.ndim0, "0 <= ndim <= ndim0");
  check(vd.ndi1 == vd.ndim + 1, "ndi1 = ndim + 1");
  check(vd.ndimvc >= 0 && vd.ndimvc <= vd.ndimv, "ndimvc <= ndimv");
  check(vd.p.rows() == (vd.ndim > 0 ? vd.ndim : 1) && vd.p.cols() == (vd.ndim > 0 ? vd.ndi1 : 1),
        "simplex size");
  for (int q = 1; q <= vd.ndim; ++q) {
    const int i = vd.ivar(q);
    check(i >= 1 && i <= vd.ndim0 && (q == 1 || i > vd.ivar(q - 1)), "ivar strictly increasing");
    const int r = vd.jvc(q);
    check(r >= 1 && r <= vd.ndimvc && vd.ivc(r) == q, "ivc(jvc(q)) = q");
    check(vd.gensymb(r) == " " + vd.varsymbol(i), "label of a free variable");
    if (vd.iuse(q) == 0) {
      // the same strict tests as the reader makes (NaN passes them)
      check(!(vd.pmin(q) < vd.pminb(q)) && !(vd.pmax(q) > vd.pmaxb(q)),
            "bounds of an unscanned variable");
    }
  }
  for (int r = 1; r <= vd.ndimvc; ++r) {
    if (vd.ivc(r) < 0) {
      const int c = -vd.ivc(r);
      check(c <= vd.ndimc && vd.gensymb(r) == "_" + vd.constsymb(c), "label of a constant");
      for (int k = 1; k <= 5; ++k) {
        check(vd.genval(r, k) == vd.constval(c, k) || vd.genval(r, k) != vd.genval(r, k),
              "combined list values of a constant");
      }
    }
  }
  for (int i = 1; i <= vd.ndim0; ++i) check(vd.varsymbol(i).size() == 4, "symbol length");
  for (int c = 1; c <= vd.ndimc; ++c) check(vd.constsymb(c).size() == 4, "symbol length");

  check(sd.nspec >= 0 && sd.nspec <= 100 && sd.spect.size() == sd.nspec, "spectrum table size");
  for (int m = 1; m <= sd.nspec; ++m) {
    const Spectr& s = sd.spect(m);
    check(s.nt >= 2, "at least two measured points");
    check(s.nmarg >= 0 && s.ntot == s.nt + 2 * s.nmarg, "ntot = nt + 2 nmarg");
    check(s.mlo == 1 - s.nmarg && s.mhi == s.nt + s.nmarg, "model rows");
    check(s.yexp.size() == s.nt, "yexp size");
    check(s.ymod.rlo() == s.mlo && s.ymod.rhi() == s.mhi && s.ymod.cols() == s.nmod, "ymod size");
    check(s.tmpl.size() == s.nmod && s.inorm.size() == s.nmod, "template tables");
    for (int t = 1; t <= s.nmod; ++t) check(s.tmpl(t).size() == 80, "template name length");
    check(s.fname.size() == 80 && s.stype.size() == 8, "name lengths");
    check(s.de > 0, "positive energy step");
  }
}

}  // namespace

int fuzz_parse0(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  NamedFile files[16];
  int n_files = 0;
  const std::string_view main_text = split_files(input, files, 16, n_files);

  Session session;
  put_file("input_voxa", main_text);
  for (int k = 0; k < n_files; ++k) {
    if (files[k].name != "input_voxa") put_file(files[k].name, files[k].text);
  }
  const int status = guarded([] { parse0(); });
  if (status < 0) check_tables();
  return 0;
}

}  // namespace voxa::fuzz

#ifdef VOXA_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return voxa::fuzz::fuzz_parse0(data, size);
}
#endif
