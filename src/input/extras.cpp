// The weights and derived entries of a fit description and their faults.
#include "input/extras.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/listread.hpp"
#include "tables/extra_entries.hpp"
#include "tables/fit_entries.hpp"

namespace voxa::extras {

namespace {

// A symbol that a variable, constant or derived entry defines.
struct Definition {
  // Line in the description, counted from 1. It tells an earlier definition from a later one.
  int line = 0;
  double start = 0;  // its value at the start point
};
using Definitions = std::map<std::string, Definition>;

std::string shown(const std::string& symbol) { return std::string(rec::trim_right(symbol)); }

// Names in an expression come without trailing blanks while the symbol tables use a fixed width,
// so a name must be padded before it is looked up or compared. A longer name is returned unchanged
// and not cut, which could turn it into another symbol.
std::string padded(const std::string& name) {
  return name.size() < entry::kSymbol ? name + std::string(entry::kSymbol - name.size(), ' ')
                                      : name;
}

// The variables and constants of the description with their start values.
// A scanned variable starts from its lower bound.
Definitions symbol_entries(const std::vector<std::string>& lines) {
  Definitions defs;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string line = rec::fixed(lines[k], entry::kLine);
    const int no = int(k + 1);
    if (entry::kind(line) == entry::Kind::variable) {
      std::string symbol(entry::kSymbol, ' ');
      entry::Variable v;
      if (!entry::read_variable_symbol(line, symbol)) continue;
      // A variable whose numbers cannot be read still counts as defined, with start value 0, so
      // that derived entries naming it are not reported as well.
      const double start = entry::read_variable(line, v) != rec::Status::ok ? 0
                           : v.scanned()                                    ? v.min
                                                                            : v.start;
      // emplace keeps the first definition of a repeated symbol.
      defs.emplace(symbol, Definition{no, start});
    } else if (entry::kind(line) == entry::Kind::constant) {
      entry::Constant c;
      entry::read_constant(line, c);
      // Of the five values of a constant, the first is its start value.
      if (c.read) defs.emplace(c.symbol, Definition{no, c.values[0]});
    }
  }
  return defs;
}

// The weights entry on line `no`, under spectrum `spectrum` (0: none yet).
void read_weights(const std::string& line, int no, int spectrum, double gap, Extras& x) {
  // The tests run from the form of the entry to its place, and the first that fails gives the only
  // fault for the line. An entry refused here is not added to x.weights.
  entry::Weights w;
  if (!entry::read_weights(line, w)) {
    x.faults.push_back({no, "a weights entry reads 'weights free' or 'weights free sum1'"});
    return;
  }
  if (spectrum == 0) {
    x.faults.push_back({no,
                        "weights entry before any spectrum entry; write it under the spectrum "
                        "entry whose template weights are to be fitted"});
    return;
  }
  // Entries arrive in file order, so a second one for the same spectrum can only follow the last
  // one kept.
  if (!x.weights.empty() && x.weights.back().spectrum == spectrum) {
    x.faults.push_back({no, "a second weights entry for spectrum " + std::to_string(spectrum) +
                                " (first on line " + std::to_string(x.weights.back().line) +
                                "); remove one"});
    return;
  }
  if (gap > 0) {
    x.faults.push_back(
        {no,
         "weights free needs a spectrum without the integrated background (its "
         "gap energy is above 0), through which the fit spectrum is no sum of its "
         "templates; write gap 0 in the spectrum entry or remove the weights entry"});
    return;
  }
  x.weights.push_back({no, spectrum, w.sum1});
}

// The start weights of each spectrum's model entries.
using StartWeights = std::vector<std::vector<double>>;

void check_start_weights(const StartWeights& starts, Extras& x) {
  for (const WeightsAt& w : x.weights) {
    const std::vector<double>& s = starts[std::size_t(w.spectrum - 1)];
    // Written as !(v >= 0) so that a NaN is refused too.
    if (std::any_of(s.begin(), s.end(), [](double v) { return !(v >= 0); })) {
      x.faults.push_back({w.line, "spectrum " + std::to_string(w.spectrum) +
                                      " has a negative start weight, and fitted weights are never "
                                      "negative; give its model entries weights of 0 or more"});
    } else if (std::all_of(s.begin(), s.end(), [](double v) { return v == 0; })) {
      // all_of holds for an empty list, so a spectrum without a readable model entry gets this
      // fault too. Weights 0 and 0.3 pass; 0 and 0 do not.
      x.faults.push_back(
          {w.line, "all model weights of spectrum " + std::to_string(w.spectrum) +
                       " are zero, so the fitted weights have nothing to start from; give its "
                       "model entries weights above 0"});
    }
  }
}

// Whether `name` may be used by derived `self`; a fault text when not.
std::string judge_name(const std::string& name, const std::string& self, int no,
                       const Definitions& before, const Definitions& all) {
  // `before` holds what is defined above the entry, `all` the whole description. Looking in both
  // tells a symbol defined too late from one not defined at all. An earlier derived entry that was
  // itself at fault is missing from `before` and ends at the last text.
  const std::string sym = padded(name);
  if (name.size() <= entry::kSymbol && sym == self) {
    return "derived " + shown(self) + " depends on itself; write it from other symbols";
  }
  if (name.size() <= entry::kSymbol && before.count(sym) != 0) return {};
  const auto later = name.size() <= entry::kSymbol ? all.find(sym) : all.end();
  if (later != all.end() && later->second.line > no) {
    return "derived " + shown(self) + " names " + name + ", which is defined only on line " +
           std::to_string(later->second.line) + "; write the derived entry after it";
  }
  return "derived " + shown(self) + " names " + name +
         ", which is no variable, constant or earlier derived symbol; declare it first";
}

void read_derived(const std::string& line, int no, Definitions& before, const Definitions& all,
                  Extras& x) {
  entry::Derived d;
  std::string error;
  if (!entry::read_derived(line, d, error)) {
    x.faults.push_back({no, error});
    return;
  }
  if (const auto it = all.find(d.symbol); it != all.end() && it->second.line != no) {
    x.faults.push_back({no, "derived " + shown(d.symbol) + " is defined on line " +
                                std::to_string(it->second.line) + " too; give it another symbol"});
    return;
  }
  std::shared_ptr<const Expression> expr = Expression::compile(d.expression, error);
  if (!expr) {
    x.faults.push_back({no, "derived " + shown(d.symbol) + ": " + error});
    return;
  }
  DerivedAt at{no, d.symbol, d.expression, {}, expr, 0, 0};
  std::vector<double> starts;
  for (const std::string& name : expr->names()) {
    const std::string fault = judge_name(name, d.symbol, no, before, all);
    if (!fault.empty()) {
      x.faults.push_back({no, fault});
      return;
    }
    at.uses.push_back(padded(name));
    // The start values are gathered in the order of names(), as value() is given them. The lookup
    // cannot fail, because judge_name accepts only names found in `before`.
    starts.push_back(before.at(padded(name)).start);
  }
  at.start = expr->value(starts);
  if (!std::isfinite(at.start)) {
    char v[32];
    std::snprintf(v, sizeof v, "%g", at.start);
    x.faults.push_back({no, "derived " + shown(d.symbol) + " = " + d.expression +
                                " is not a finite number at the start point (" + v +
                                ": a division by zero?); write an expression defined there"});
    return;
  }
  // Entered only after every test has passed, so later entries can build on this one and no circle
  // of derived symbols can arise.
  before[d.symbol] = Definition{no, at.start};
  x.derived.push_back(std::move(at));
}

}  // namespace

Extras read(const std::vector<std::string>& lines) {
  Extras x;
  const Definitions entries = symbol_entries(lines);
  // A first pass collects all definitions, so that the second can name the line of one that comes
  // too late. Only the line numbers of `all` are used; the 0 given as start value here is never
  // read.
  Definitions all = entries;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    entry::Derived d;
    std::string error;
    if (entry::is_derived(lines[k]) && entry::read_derived(lines[k], d, error)) {
      all.emplace(d.symbol, Definition{int(k + 1), 0});
    }
  }

  Definitions before;
  StartWeights starts;
  entry::Spectrum fields;  // a field that cannot be read keeps the value before
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string line = rec::fixed(lines[k], entry::kLine);
    const int no = int(k + 1);
    switch (entry::kind(line)) {
      case entry::Kind::spectrum:
        entry::read_spectrum(line, fields);
        // One list for each spectrum entry, even an unreadable one, so starts.size() is the number
        // of the current spectrum and 0 before the first.
        starts.emplace_back();
        break;
      case entry::Kind::model: {
        entry::Model m;
        // A model entry before any spectrum, or one that cannot be read, adds no weight.
        if (!starts.empty() && entry::read_model(line, m) == rec::Status::ok) {
          starts.back().push_back(m.weight);
        }
        break;
      }
      case entry::Kind::variable:
      case entry::Kind::constant:
        // Symbols become usable from their own line on. A repeated symbol was kept with its first
        // line only, so its second entry changes nothing.
        for (const auto& [symbol, def] : entries) {
          if (def.line == no) before[symbol] = def;
        }
        break;
      case entry::Kind::other:
        if (entry::is_weights(line)) read_weights(line, no, int(starts.size()), fields.gap, x);
        // Derived entries are read from the line as given, not from the copy of fixed length.
        if (entry::is_derived(line)) read_derived(lines[k], no, before, all, x);
        break;
    }
  }
  // Has to wait for the end of the loop, since model entries may follow the weights entry of their
  // spectrum. Its faults come last, hence the sort; being stable, it keeps faults of one line in
  // the order found.
  check_start_weights(starts, x);
  std::stable_sort(x.faults.begin(), x.faults.end(),
                   [](const Fault& a, const Fault& b) { return a.line < b.line; });
  return x;
}

}  // namespace voxa::extras
