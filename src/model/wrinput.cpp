// The model input writer: "INPUT" is the template with every symbol
// reference replaced by its value, followed by the model mesh.
#include "model/wrinput.hpp"

#include <string>
#include <string_view>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "model/symbol_ref.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

constexpr int kLine = 80;

// Value of the four-character symbol: constants first, then free variables.
// An unresolvable symbol stops the run.
double symbol_value(std::string_view sym, std::string_view line80, std::span<const double> x) {
  for (int j = 1; j <= vd.ndimc; ++j) {
    if (std::string_view(vd.constsymb(j)) == sym) return vd.constval(j, 1);
  }
  for (int q = 1; q <= vd.ndim; ++q) {
    if (std::string_view(vd.varsymbol(vd.ivar(q))) == sym) return x[std::size_t(q - 1)];
  }
  static const rec::Format F("(9a)");
  rec::out(F, "Error varsymbol not found: ", line80);
  stop("error");
}

// Writes, from output column o to column 80, the source text `src` followed
// by the value in eight columns; the rest of the line becomes blank. A piece
// that does not fit is a write past the end of the line.
void put_piece(std::string& out, int o, std::string_view src, double v) {
  static const rec::Format F3("(a,f8.3)");
  static const rec::Format F1("(a,f8.1)");
  rec::TextBuffer buf(std::size_t(o <= kLine ? kLine + 1 - o : 0));
  {
    rec::Writer w(v > -999.0 && v < 9999.0 ? F3 : F1, buf);
    w << src << v;
    w.end();
  }
  out.replace(std::size_t(o - 1), std::string::npos, buf.text());
}

// One template line with its references substituted. The character before
// a "$" is the sign position: a "-" there negates the value and the column
// is never copied.
std::string substitute(const std::string& line, std::span<const double> x) {
  std::string out = line;
  int s = 1;  // first source column not yet copied
  int o = 1;  // next output column
  for (int i = next_symbol_ref(line, 1); i != 0; i = next_symbol_ref(line, i)) {
    double v = symbol_value(std::string_view(line).substr(std::size_t(i), 4), line, x);
    if (i > 1 && line[std::size_t(i - 2)] == '-') v = -v;
    const int k = i > 1 ? i - 1 : 1;
    // Source columns s to k - 1 (none when k - 1 is below s).
    const std::string_view src =
        std::string_view(line).substr(std::size_t(s - 1), std::size_t(k > s ? k - s : 0));
    put_piece(out, o, src, v);
    o += (i - s) + 8;
    i += 5;
    s = i;
  }
  return out;
}

}  // namespace

void wrinput(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
             std::span<const double> x) {
  static const rec::Format F9a("(9a)");
  static const rec::Format F2a("(2a)");
  static const rec::Format Fa("(a)");
  static const rec::Format Fmesh("(a,f9.3/a,f9.3,/a,i7)");

  // A template that has gone since the start-up check stops the run before
  // anything is written: the model must never run on an empty input.
  auto in = rec::LineFile::open(std::string(rec::trim_right(tmpl)));
  if (!in) {
    rec::out(F9a, "Error missing model file ", rec::fixed(tmpl, kLine));
    stop("Error-file");
  }

  rec::OutFile input("INPUT");
  input.write(F2a, "#inputfile_model ", rec::fixed(tmpl, kLine));
  std::string line(kLine, ' ');
  while (in->read_a(line) == rec::Status::ok) {
    input.write(Fa, substitute(line, x));
  }
  input.write(Fmesh, "spect_emin", emin, "spect_emax", emax, "spect_numpts", ntot);
  input.close();
}

}  // namespace voxa
