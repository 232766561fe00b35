// The report laid out for reading.
#include "report/report_text.hpp"

#include <cmath>
#include <cstdio>

namespace voxa {

namespace {

// Lays the view out as lines of text in fixed-width columns, one section after another. The main
// function hands each finished line to a small lambda that adds the newline, and helpers word the
// undetermined directions and the profile table. Single numbers go through the formatter here,
// whose format must take exactly one double and whose result is cut at 63 characters, so only
// short pieces belong in it. Without an estimate the reason takes the place of the tables, and the
// spectra and evaluation counts still follow.
std::string printf_s(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// "+1 RAT -0.53 WID": a direction in the variables' own units.
std::string combination(const MissedDirection& d) {
  std::string s;
  for (const auto& [symbol, share] : d.direction) {
    if (!s.empty()) s += ' ';
    s += printf_s("%+.3g ", share) + symbol;
  }
  return s;
}

// The three kinds about one variable name the last entry of the direction, which is then its only
// one; the guard keeps back() off an empty vector, where it is undefined. A combination leaves the
// switch and is spelled out in full.
std::string missed_line(const MissedDirection& d) {
  const std::string only = d.direction.empty() ? std::string() : d.direction.back().first;
  switch (d.kind) {
    case MissedDirection::Kind::no_room:
      return "  " + only + ": its bounds leave no room for a step";
    case MissedDirection::Kind::no_effect: return "  " + only + ": changes no spectrum at all";
    case MissedDirection::Kind::too_little:
      return "  " + only + ": changes the spectra too little to be measured";
    case MissedDirection::Kind::combination: break;
  }
  return "  the change " + combination(d) + " (times any amount) leaves the spectra unchanged";
}

// The profile intervals as offsets from the best value, asymmetric where
// they are, with what ended them.
template <typename Line>
void profile_lines(const std::vector<ProfileRow>& rows, Line& line) {
  line("");
  line("Profile intervals (the other variables refitted at each value), from the best value:");
  line("variable     -2 errors    -1 error    +1 error   +2 errors  note");
  for (const ProfileRow& p : rows) {
    const auto end = [&](double at) {
      // Both forms are 12 wide, so a missing end keeps its column: with a best value of 2, an end
      // at 1.9 gives -0.1 and a NaN gives a lone dash.
      return std::isfinite(at) ? printf_s("%+12.4g", at - p.value) : std::string(11, ' ') + "-";
    };
    std::string note = p.why;
    const auto add = [&note](const char* what) {
      note += (note.empty() ? "" : "; ") + std::string(what);
    };
    if (p.lower_bound) add("reaches the lower bound");
    if (p.upper_bound) add("reaches the upper bound");
    if (p.second_minimum) add("a second minimum: the profile falls again");
    // The profile steps in whole input resolutions: an end nearer than one
    // step lies between the best value and the next value the model sees,
    // placed there by the rise of the misfit over that step alone.
    const auto within = [&p](double at) {
      // With a best value of 1.25 and a resolution of 0.001, an end at 1.2496 is 0.0004 away and
      // counts, while one at 1.248 does not.
      return std::isfinite(at) && std::fabs(at - p.value) < p.resolution;
    };
    if (within(p.lower1) || within(p.upper1)) {
      // The joined string is a temporary, and add takes a plain pointer: it stays valid because
      // add copies the text into the note before the statement ends.
      add(("within one input resolution " + printf_s("%g", p.resolution) +
           " of the best value: the model sees no value in between, the end is interpolated")
              .c_str());
    }
    // Explains a dash among the two-error ends, but only when neither a failure reason nor a bound
    // has already done so.
    if (p.why.empty() && !p.lower_bound && !p.upper_bound &&
        !(std::isfinite(p.lower2) && std::isfinite(p.upper2)))
      add("stays below the two-error rise within five straight-line errors");
    // put together whole, however long the note
    std::string l = p.symbol;
    // A longer symbol is kept whole and pushes its row to the right.
    if (l.size() < 8) l.resize(8, ' ');
    l += end(p.lower2) + end(p.lower1) + end(p.upper1) + end(p.upper2) + "  " + note;
    while (!l.empty() && l.back() == ' ') l.pop_back();
    line(l);
  }
}

}  // namespace

std::string render_text(const ReportView& v) {
  std::string t;
  auto line = [&t](const std::string& l) { t += l + "\n"; };
  char buf[256];
  line("Error estimate at the best point (voxa --report)");
  line("");
  if (!v.made) {
    line("The estimate could not be made: " + v.why + ".");
    line("The fit itself is complete: inp_lo holds its best point.");
  } else {
    line("variable      best value  standard error     soft lower     soft upper  flag");
    for (const VariableRow& row : v.variables) {
      // The dash replaces the last of 15 blanks, so a missing error is as wide as a printed one
      // and the bounds stay in their columns.
      const std::string se = row.std_error ? printf_s("%15.6g", *row.std_error)
                                           : std::string(15, ' ').replace(14, 1, "-");
      std::string flag = row.flag.value_or("");
      if (row.note) flag += (flag.empty() ? "" : "; ") + *row.note;
      std::snprintf(buf, sizeof buf, "%-8s %15.7g %s %14.6g %14.6g  %s", row.symbol.c_str(),
                    row.value, se.c_str(), row.lower, row.upper, flag.c_str());
      std::string l = buf;
      while (!l.empty() && l.back() == ' ') l.pop_back();
      line(l);
    }
    if (!v.missed.empty()) {
      line("");
      line("Not determined by the data:");
      for (const MissedDirection& d : v.missed) {
        line(missed_line(d));
        for (const MissedDirection::Determined& c : d.determined) {
          std::string l = "    determined: ";
          for (std::size_t i = 0; i < c.weights.size(); ++i) {
            if (i) l += ' ';
            l += printf_s("%+.3g ", c.weights[i].second) + c.weights[i].first;
          }
          l += printf_s(" = %.7g", c.value) + printf_s(" +- %.6g", c.std_error);
          line(l);
        }
      }
    }
    line("");
    line("Correlations:");
    std::string head = "        ";
    for (const VariableRow& row : v.variables) {
      // Cut to 7 characters in a column of 8, so that neighbouring headings do not run together;
      // the row labels below keep the full symbol.
      std::snprintf(buf, sizeof buf, "%8.7s", row.symbol.c_str());
      head += buf;
    }
    line(head);
    for (std::size_t p = 0; p < v.variables.size(); ++p) {
      std::snprintf(buf, sizeof buf, "%-8s", v.variables[p].symbol.c_str());
      std::string l = buf;
      for (std::size_t q = 0; q < v.variables.size(); ++q) {
        // Rows and columns follow the order of the variables, so the matrix must have as many of
        // each as there are variables.
        const double c = v.correlation(p, q);
        l += std::isfinite(c) ? printf_s("%8.3f", c) : std::string("       -");
      }
      line(l);
    }
    // The 0.9 in this text is kStrongCorrelation written out by hand; a change of the constant
    // must be repeated here.
    if (!v.strong.empty()) line("Strongly correlated (beyond +-0.9):");
    // Four decimals here against three in the table: 0.9996 shows there as 1.000.
    for (const StrongPair& s : v.strong)
      line("  " + s.a + " and " + s.b + printf_s(": %.4f", s.correlation));
    if (v.profiles) profile_lines(*v.profiles, line);
    line("");
    // No pooled noise here: the errors use each spectrum's own, listed with
    // the spectra below.
    std::snprintf(buf, sizeof buf,
                  "Residual sum of squares %.6g over %zu points and %zu free variables", v.rr,
                  v.points, v.variables.size());
    line(buf);
    std::string steps = "Difference steps:";
    for (const VariableRow& row : v.variables) {
      steps += ' ';
      steps += row.symbol;
      steps += printf_s(" %g", row.step);
      if (row.one_sided) steps += " (one-sided)";
      // The number is how often the step was enlarged, not the factor by which it grew.
      if (row.enlarged > 0) steps += " (enlarged " + std::to_string(row.enlarged) + "x)";
      if (row.coarse) steps += " (coarse)";
    }
    line(steps);
    if (v.any_enlarged)
      line(
          "An enlarged step: smaller steps changed the model spectra too little against the "
          "precision of their printed values.");
    if (v.any_coarse)
      line("A coarse step: the model's printed precision limits that variable's derivative.");
    if (v.any_one_sided_near) line("A one-sided step: the variable lies near a bound.");
    if (v.any_one_sided_enlarged)
      line("A one-sided step after enlarging: the enlarged step reached a bound.");
  }
  line("");
  line("Spectra:");
  for (std::size_t s = 0; s < v.spectra.size(); ++s) {
    const SpectrumRow& row = v.spectra[s];
    std::snprintf(buf, sizeof buf, "  %3d %-24s points %6d  misfit %.6g", int(s + 1),
                  row.file.c_str(), int(row.points), row.misfit);
    std::string spectrum_line = buf;
    // the noise each spectrum's errors are built on, from its own residuals
    if (row.noise) spectrum_line += printf_s("  noise %.6g", *row.noise);
    if (row.chi2) spectrum_line += printf_s("  chi2 %.6g", *row.chi2);
    line(spectrum_line);
  }
  if (v.fit.chi2) {
    line(chi2_line(*v.fit.chi2));
    // Without an estimate there are no errors for this remark to explain.
    if (v.fit.misfit == Misfit::chi2 && v.made)
      line("The errors follow from chi2 alone (a rise of 1), not rescaled by the scatter.");
  }
  line("");
  // The counts are cast because %lld takes a long long, and std::int64_t is a plain long on some
  // platforms.
  std::snprintf(buf, sizeof buf, "Evaluations: %lld by the fit, %lld for the estimate",
                static_cast<long long>(v.fit.evaluations),
                static_cast<long long>(v.estimate_points));
  line(buf);
  if (v.fit.store_saved >= 0) {
    std::snprintf(buf, sizeof buf, "Model runs saved by the store: %lld",
                  static_cast<long long>(v.fit.store_saved));
    line(buf);
  }
  return t;
}

}  // namespace voxa
