// The model input writer on any template with any symbol table and values:
// it writes "INPUT" or ends the run with a message; lines without a symbol
// reference come through unchanged, every line is 80 characters, and the
// three mesh lines close the file.
//
// Input: the counts of constants and free variables (one byte each, up to
// 4), per symbol a byte that picks it from a small pool (or four raw bytes)
// and its value, the mesh (emin, emax, ntot), a flag byte, and the template
// text.
#include <string>

#include "base/listread.hpp"
#include "harness.hpp"
#include "model/wrinput.hpp"
#include "tables/voxa_data.hpp"
#include "targets.hpp"

namespace voxa::fuzz {

namespace {

std::string symbol(Bytes& in) {
  static const char* const pool[] = {"Ds  ", "10Dq", "SOC ", "A   ", "a   ", "Ds", "#x  ", "$A  "};
  const std::uint8_t b = in.u8();
  if (b < 240) return rec::fixed(pool[b % 8], 4);
  return rec::fixed(in.take(4), 4);
}

double value(Bytes& in) { return (in.u8() & 1) ? in.f64() : in.nice(); }

std::size_t count_lines(std::string_view t) {
  std::size_t n = 0;
  for (char c : t) n += c == '\n';
  if (!t.empty() && t.back() != '\n') ++n;
  return n;
}

}  // namespace

int fuzz_wrinput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const int nc = in.u8() % 5;
  const int nv = in.u8() % 5;

  Session session;
  vd.ndimc = nc;
  vd.constsymb = Vec<std::string>(nc);
  vd.constval = Mat<double>(nc, 5);
  vd.juse = Vec<std::int32_t>(nc);
  for (int c = 1; c <= nc; ++c) {
    vd.constsymb(c) = symbol(in);
    vd.constval(c, 1) = value(in);
  }
  vd.ndim0 = vd.ndim = nv;
  vd.ndi1 = nv + 1;
  vd.varsymbol = Vec<std::string>(nv);
  vd.ivar = Vec<std::int32_t>(nv);
  vd.iuse = Vec<std::int32_t>(nv);
  std::vector<double> x(static_cast<std::size_t>(nv));
  for (int q = 1; q <= nv; ++q) {
    vd.varsymbol(q) = symbol(in);
    vd.ivar(q) = q;
    x[std::size_t(q - 1)] = value(in);
  }
  const double emin = value(in), emax = value(in);
  const std::int32_t ntot = std::int32_t(in.u32());
  const std::uint8_t flags = in.u8();
  const std::string_view tmpl_text = in.rest();

  const std::string name = (flags & 1) ? "tm.inp" : "a template with blanks";
  if (!(flags & 2)) put_file(name, tmpl_text);
  const int status = guarded([&] { wrinput(rec::fixed(name, 80), emin, emax, ntot, x); });
  if (status >= 0) return 0;

  check(!(flags & 2), "INPUT written from a missing template");
  const std::string out = get_file("INPUT");
  check(count_lines(out) == count_lines(tmpl_text) + 4,
        "INPUT has a line per template line and four more");
  std::size_t pos = 0, k = 0;
  std::size_t tpos = 0;
  while (pos < out.size()) {
    const std::size_t nl = out.find('\n', pos);
    check(nl != std::string::npos, "INPUT ends with a line feed");
    const std::string_view line(out.data() + pos, nl - pos);
    if (k == 0) {
      check(line == "#inputfile_model " + rec::fixed(name, 80), "first line of INPUT");
    } else if (k <= count_lines(tmpl_text)) {
      check(line.size() == 80, "INPUT line of 80 characters");
      std::size_t tnl = tmpl_text.find('\n', tpos);
      std::string_view tl = tmpl_text.substr(
          tpos, tnl == std::string_view::npos ? std::string_view::npos : tnl - tpos);
      tpos = tnl == std::string_view::npos ? tmpl_text.size() : tnl + 1;
      if (!tl.empty() && tl.back() == '\r' && tnl != std::string_view::npos) tl.remove_suffix(1);
      const std::string t80 = rec::fixed(tl, 80);
      const std::size_t hash = t80.find('#');
      const std::size_t dollar = t80.find('$');
      if (dollar == std::string::npos || dollar >= 76 ||
          (hash != std::string::npos && hash < dollar)) {
        check(line == t80, "a line without references is copied unchanged");
      }
    } else {
      static const char* const tags[] = {"spect_emin", "spect_emax", "spect_numpts"};
      const std::size_t j = k - count_lines(tmpl_text) - 1;
      check(j < 3 && line.substr(0, std::string_view(tags[j]).size()) == tags[j], "mesh lines");
    }
    pos = nl + 1;
    ++k;
  }
  return 0;
}

}  // namespace voxa::fuzz

#ifdef VOXA_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return voxa::fuzz::fuzz_wrinput(data, size);
}
#endif
