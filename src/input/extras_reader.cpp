// The weights and derived entries of "input_voxa" into the run's tables.
#include "input/extras_reader.hpp"

#include <string>
#include <vector>

#include "base/stop.hpp"
#include "input/extras.hpp"
#include "tables/derived_data.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa::extras {

namespace {

void stop_on(const Extras& x) {
  if (x.faults.empty()) return;
  // All faults are printed before the stop, so one run shows everything there is to mend.
  for (const Fault& f : x.faults) {
    rec::out("(3a)"_fmt, "Error input_voxa:", std::to_string(f.line), ": " + f.text);
  }
  stop("Error");
}

}  // namespace

void stop_on_faults(const std::vector<std::string>& lines) { stop_on(read(lines)); }

void stop_on_weights_for_lm(const std::vector<std::string>& lines) {
  const Extras x = read(lines);
  if (x.weights.empty()) return;
  rec::out("(3a)"_fmt, "Error input_voxa:", std::to_string(x.weights.front().line),
           ": weights free is fitted along the simplex only (the least-squares search "
           "compares with the start weights); run without --method lm or remove the weights "
           "entry");
  stop("Error");
}

void read_entries(rec::LineFile& in) {
  derived_symbols.clear();
  std::vector<std::string> lines;
  // Reads the whole file wherever `in` stands, and leaves it at the start again for the next
  // reader.
  in.rewind();
  std::string_view line;
  while (in.next(line) == rec::Status::ok) lines.emplace_back(line);
  in.rewind();
  Extras x = read(lines);
  stop_on(x);
  for (const WeightsAt& w : x.weights) {
    // The spectra must be in their table by now; an entry beyond nspec is passed over.
    if (w.spectrum > sd.nspec) continue;
    Spectr& s = sd.spect(w.spectrum);
    // 1 means free weights, 2 free weights with sum1.
    s.wfree = w.sum1 ? 2 : 1;
    s.wfit = Vec<double>(s.nmod > 0 ? s.nmod : 1, 0.0);
  }
  derived_symbols = std::move(x.derived);
}

// Counts one template reference. At most one entry can match, since read() faults repeated
// symbols.
bool reference(std::string_view symbol) {
  for (DerivedSymbol& d : derived_symbols) {
    if (d.symbol == symbol) {
      ++d.refs;
      return true;
    }
  }
  return false;
}

// Must run after the templates are scanned and before free_variables replaces the counts in iuse.
// If a template names only E, with E = D + A and D = 2*B, then E passes a count to D and A, and D,
// reached next, passes one to B. An entry without references passes on nothing, so variables used
// by it alone stay fixed out of the fit.
void count_uses() {
  // Later entries use earlier ones only: from the last back, each passes its
  // references on before the ones it uses are looked at.
  for (auto d = derived_symbols.rbegin(); d != derived_symbols.rend(); ++d) {
    if (d->refs == 0) continue;
    for (const std::string& u : d->uses) {
      for (int n = 1; n <= vd.ndim0; ++n) {
        if (vd.varsymbol(n) == u) ++vd.iuse(n);
      }
      for (int c = 1; c <= vd.ndimc; ++c) {
        if (vd.constsymb(c) == u) ++vd.juse(c);
      }
      for (DerivedSymbol& e : derived_symbols) {
        if (e.symbol == u) ++e.refs;
      }
    }
  }
}

void list() {
  for (const DerivedSymbol& d : derived_symbols) {
    rec::out("(3a,f10.3,3x,a)"_fmt, "derived  ", d.symbol, " =", d.start, d.expression);
  }
}

}  // namespace voxa::extras
