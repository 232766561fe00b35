// Hints for the pool of model runs: which model runs an evaluation of a
// trial point would make, and the bytes of their "INPUT".
#include "optimise/prefetch.hpp"

#include <string>

#include "model/wrinput.hpp"
#include "optimise/penalty.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

// For spectrum s and its template i, whether the evaluation runs the model
// program rather than copying the result of an earlier spectrum of the same
// evaluation: it copies when a lower-numbered spectrum on the same model
// mesh has the same template file at the same template number.
using RunTable = std::vector<std::vector<char>>;

RunTable model_runs() {
  RunTable runs(std::size_t(sd.nspec) + 1);
  for (std::int32_t t = 1; t <= sd.nspec; ++t) {
    const Spectr& self = sd.spect(t);
    runs[std::size_t(t)].assign(std::size_t(self.nmod) + 1, 1);
    for (std::int32_t k = 1; k <= self.nmod; ++k) {
      for (std::int32_t j = 1; j < t; ++j) {
        const Spectr& other = sd.spect(j);
        if (other.ntot == self.ntot && other.emin == self.emin && other.emax == self.emax &&
            other.nmod >= k && other.tmpl(k) == self.tmpl(k)) {
          runs[std::size_t(t)][std::size_t(k)] = 0;
          break;
        }
      }
    }
  }
  return runs;
}

// Appends the inputs of the model runs that evaluating x would make. A
// point at or beyond a hard bound runs none; a template that cannot be
// written is left to the evaluation, which reports it.
void add_inputs(const RunTable& runs, std::span<const double> x, std::int32_t iprint,
                std::vector<std::string>& inputs) {
  inputs.clear();
  if (beyond_hard_bound(x)) return;
  std::string text;
  for (std::int32_t s = 1; s <= sd.nspec; ++s) {
    const Spectr& sp = sd.spect(s);
    for (std::int32_t i = 1; i <= sp.nmod; ++i) {
      if (runs[std::size_t(s)][std::size_t(i)] == 0) continue;
      if (!model_input_text(sp.tmpl(i), sp.emin, sp.emax, sp.ntot, x, text)) continue;
      // What "echo GSanalyze >> INPUT" and "echo "QNprint 21" >> INPUT" add.
      if (iprint > 0) text += "GSanalyze\nQNprint 21\n";
      inputs.push_back(std::move(text));
      text.clear();
    }
  }
}

}  // namespace

void prefetch(ModelRunner& model, std::span<const TrialPoint> points, std::size_t certain) {
  if (!model.takes_hints()) return;
  const RunTable runs = model_runs();
  std::vector<std::vector<std::string>> groups(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    add_inputs(runs, points[k].x, points[k].iprint, groups[k]);
  }
  model.hint(groups, certain);
}

void prefetch_now(ModelRunner& model, std::span<const double> x, std::int32_t iprint) {
  if (!model.takes_hints()) return;
  std::vector<std::string> inputs;
  add_inputs(model_runs(), x, iprint, inputs);
  model.hint_first(inputs);
}

}  // namespace voxa
