// The model input writer: "INPUT" is the template with every symbol
// reference replaced by its value, followed by the model mesh. The same text
// can be had in memory, for model runs started ahead of need.
#include "model/wrinput.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "model/derived_values.hpp"
#include "model/symbol_ref.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

constexpr int kLine = 80;
constexpr double kThreeDecimals = 0.001;

// Value of the four-character symbol: constants first, then free variables,
// then derived symbols;
// nullopt when no symbol matches.
std::optional<double> symbol_value(std::string_view sym, std::span<const double> x) {
  for (int j = 1; j <= vd.ndimc; ++j) {
    if (std::string_view(vd.constsymb(j)) == sym) return vd.constval(j, 1);
  }
  for (int q = 1; q <= vd.ndim; ++q) {
    if (std::string_view(vd.varsymbol(vd.ivar(q))) == sym) return x[std::size_t(q - 1)];
  }
  return derived_value(sym, x);
}

// Writes, from output column o to column 80, the source text `src` followed
// by the value in eight columns; the rest of the line becomes blank. A piece
// that does not fit is a write past the end of the line.
void put_piece(std::string& out, int o, std::string_view src, double v) {
  rec::TextBuffer buf(std::size_t(o <= kLine ? kLine + 1 - o : 0));
  {
    rec::Writer w(input_resolution(v) == kThreeDecimals ? "(a,f8.3)"_fmt : "(a,f8.1)"_fmt, buf);
    w << src << v;
    w.end();
  }
  out.replace(std::size_t(o - 1), std::string::npos, buf.text());
}

// One template line with its references substituted into `out`. The
// character before a "$" is the sign position: a "-" there negates the value
// and the column is never copied. An unresolvable symbol stops the run, and
// a piece that does not fit is a run-time error; with `quiet` (model input
// computed ahead of need) either only returns false instead.
bool substitute(const std::string& line, std::span<const double> x, std::string& out, bool quiet) {
  out = line;
  int s = 1;  // first source column not yet copied
  int o = 1;  // next output column
  for (int i = next_symbol_ref(line, 1); i != 0; i = next_symbol_ref(line, i)) {
    const std::optional<double> found =
        symbol_value(std::string_view(line).substr(std::size_t(i), 4), x);
    if (!found) {
      if (quiet) return false;
      rec::out("(9a)"_fmt, "Error varsymbol not found: ", line);
      stop("error");
    }
    double v = *found;
    if (i > 1 && line[std::size_t(i - 2)] == '-') v = -v;
    const int k = i > 1 ? i - 1 : 1;
    // Source columns s to k - 1 (none when k - 1 is below s).
    const std::string_view src =
        std::string_view(line).substr(std::size_t(s - 1), std::size_t(k > s ? k - s : 0));
    const std::size_t room = o <= kLine ? std::size_t(kLine + 1 - o) : 0;
    if (quiet && src.size() + 8 > room) return false;
    put_piece(out, o, src, v);
    o += (i - s) + 8;
    i += 5;
    s = i;
  }
  return true;
}

// Collects the text of the statements written to it.
class TextSink final : public rec::Sink {
 public:
  void put(std::string_view records) override { text.append(records); }
  std::string text;
};

// The model input for template `in` (named `tmpl`) written to `sink`; false
// (with `quiet` only) at the first line that cannot be written.
bool write_input(rec::Sink& sink, rec::LineFile& in, const std::string& tmpl, double emin,
                 double emax, std::int32_t ntot, std::span<const double> x, bool quiet) {
  rec::write(sink, "(2a)"_fmt, "#inputfile_model ", rec::fixed(tmpl, kLine));
  std::string line(kLine, ' ');
  std::string out;
  while (in.read_a(line) == rec::Status::ok) {
    if (!substitute(line, x, out, quiet)) return false;
    rec::write(sink, "(a)"_fmt, out);
  }
  rec::write(sink, "(a,f9.3/a,f9.3,/a,i7)"_fmt, "spect_emin", emin, "spect_emax", emax,
             "spect_numpts", ntot);
  return true;
}

}  // namespace

// Eight columns hold three decimals from -998.999 to 9998.999; values
// outside get one decimal.
double input_resolution(double v) { return v > -999.0 && v < 9999.0 ? kThreeDecimals : 0.1; }

void wrinput(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
             std::span<const double> x) {
  // A template that has gone since the start-up check stops the run before
  // anything is written: the model must never run on an empty input.
  auto in = rec::LineFile::open(std::string(rec::trim_right(tmpl)));
  if (!in) {
    rec::out("(9a)"_fmt, "Error missing model file ", rec::fixed(tmpl, kLine));
    stop("Error-file");
  }

  rec::OutFile input("INPUT");
  write_input(input, *in, tmpl, emin, emax, ntot, x, false);
  input.close();
}

bool model_input_text(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
                      std::span<const double> x, std::string& text) {
  auto in = rec::LineFile::open(std::string(rec::trim_right(tmpl)));
  if (!in) return false;
  TextSink sink;
  if (!write_input(sink, *in, tmpl, emin, emax, ntot, x, true)) return false;
  text = std::move(sink.text);
  return true;
}

}  // namespace voxa
