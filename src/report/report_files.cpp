// The two report files: a text laid out for reading and a JSON document
// with every number at full precision ("%.17g"), so that a later fit can
// start exactly from the best point.
#include "report/report_files.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/files.hpp"
#include "base/format.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

// Pairs of variables correlated more strongly than this are named.
constexpr double kStrong = 0.9;

std::string symbol(std::size_t k) {
  return std::string(rec::trim_right(vd.varsymbol(vd.ivar(int(k + 1)))));
}

std::string printf_s(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string num(double v) { return printf_s("%.17g", v); }

std::string json_num(double v) { return std::isfinite(v) ? num(v) : "null"; }

std::string json_str(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The flag of variable k: "at bound" when it lies on or beyond a soft bound
// (the bound penalty is then part of the answer), "near bound" when a bound
// is within one standard error, "not determined" when the data do not fix
// it, "no step" when its bounds leave no room to vary it.
std::string flag_of(const Estimate& e, std::size_t k) {
  if (e.step[k] == 0) return "no step";
  if (!e.cov.determined[k]) return "not determined";
  const double x = e.x[k], lo = vd.pmin(int(k + 1)), hi = vd.pmax(int(k + 1));
  if (x <= lo || x >= hi) return "at bound";
  const double se = e.cov.std_error[k];
  if (x - lo <= se || hi - x <= se) return "near bound";
  return "";
}

// "+1 RAT -0.53 WID": a direction in the variables' own units.
std::string combination(const Undetermined& u) {
  std::string s;
  for (std::size_t k = 0; k < u.step.size(); ++k) {
    if (u.step[k] == 0) continue;
    if (!s.empty()) s += ' ';
    s += printf_s("%+.3g ", u.step[k]) + symbol(k);
  }
  return s;
}

std::string spectrum_name(std::int32_t s) {
  return std::string(rec::trim_right(sd.spect(s).fname));
}

double misfit_of(const FitFacts& fit, std::int32_t s) {
  const auto& m = fit.misfits;
  return std::size_t(s) <= m.size() ? m[std::size_t(s - 1)] : std::nan("");
}

}  // namespace

std::string report_text(const Estimate& e, const FitFacts& fit) {
  std::string t;
  auto line = [&t](const std::string& l) { t += l + "\n"; };
  char buf[256];
  const std::size_t n = e.x.size();
  line("Error estimate at the best point (voxa --report)");
  line("");
  if (!e.made) {
    line("The estimate could not be made: " + e.why + ".");
    line("The fit itself is complete: inp_lo holds its best point.");
  } else {
    line("variable      best value  standard error     soft lower     soft upper  flag");
    for (std::size_t k = 0; k < n; ++k) {
      const std::string flag = flag_of(e, k);
      const std::string se = e.cov.determined[k] && e.step[k] != 0
                                 ? printf_s("%15.6g", e.cov.std_error[k])
                                 : std::string(15, ' ').replace(14, 1, "-");
      std::snprintf(buf, sizeof buf, "%-8s %15.7g %s %14.6g %14.6g  %s", symbol(k).c_str(), e.x[k],
                    se.c_str(), vd.pmin(int(k + 1)), vd.pmax(int(k + 1)), flag.c_str());
      std::string l = buf;
      while (!l.empty() && l.back() == ' ') l.pop_back();
      line(l);
    }
    if (!e.cov.undetermined.empty()) {
      line("");
      line("Not determined by the data:");
      for (const Undetermined& u : e.cov.undetermined) {
        std::size_t only = 0, count = 0;
        for (std::size_t k = 0; k < n; ++k) {
          if (u.step[k] != 0) {
            only = k;
            ++count;
          }
        }
        if (u.no_effect && e.step[only] == 0) {
          line("  " + symbol(only) + ": its bounds leave no room for a step");
        } else if (u.no_effect) {
          line("  " + symbol(only) + ": changes no spectrum at all");
        } else if (count == 1) {
          line("  " + symbol(only) + ": changes the spectra too little to be measured");
        } else {
          line("  the change " + combination(u) +
               " (times any amount) leaves the spectra unchanged");
        }
      }
    }
    line("");
    line("Correlations:");
    std::string head = "        ";
    for (std::size_t q = 0; q < n; ++q) {
      std::snprintf(buf, sizeof buf, "%8.7s", symbol(q).c_str());
      head += buf;
    }
    line(head);
    for (std::size_t p = 0; p < n; ++p) {
      std::snprintf(buf, sizeof buf, "%-8s", symbol(p).c_str());
      std::string l = buf;
      for (std::size_t q = 0; q < n; ++q) {
        const double c = e.cov.corr[p * n + q];
        l += std::isfinite(c) ? printf_s("%8.3f", c) : std::string("       -");
      }
      line(l);
    }
    bool any = false;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        const double c = e.cov.corr[p * n + q];
        if (!(std::fabs(c) > kStrong)) continue;
        if (!any) line("Strongly correlated (beyond +-0.9):");
        any = true;
        line("  " + symbol(p) + " and " + symbol(q) + printf_s(": %.4f", c));
      }
    }
    bool coarse = false, one_sided = false;
    for (std::size_t k = 0; k < n; ++k) {
      coarse = coarse || e.coarse[k];
      one_sided = one_sided || e.sides[k] == 1;
    }
    line("");
    // No pooled noise here: the errors use each spectrum's own, listed with
    // the spectra below.
    std::snprintf(buf, sizeof buf,
                  "Residual sum of squares %.6g over %zu points and %zu free variables", e.cov.rr,
                  e.cov.points, n);
    line(buf);
    std::string steps = "Difference steps:";
    for (std::size_t k = 0; k < n; ++k) {
      steps += ' ';
      steps += symbol(k);
      steps += printf_s(" %g", e.step[k]);
      if (e.sides[k] == 1) steps += " (one-sided)";
      if (e.coarse[k]) steps += " (coarse)";
    }
    line(steps);
    if (coarse)
      line("A coarse step: the model's printed precision limits that variable's derivative.");
    if (one_sided) line("A one-sided step: the variable lies near a bound.");
  }
  line("");
  line("Spectra:");
  for (std::int32_t s = 1; s <= sd.nspec; ++s) {
    std::snprintf(buf, sizeof buf, "  %3d %-24s points %6d  misfit %.6g", int(s),
                  spectrum_name(s).c_str(), int(sd.spect(s).nt), misfit_of(fit, s));
    std::string spectrum_line = buf;
    // the noise each spectrum's errors are built on, from its own residuals
    if (e.made && std::size_t(s) <= e.cov.noise.size())
      spectrum_line += printf_s("  noise %.6g", e.cov.noise[std::size_t(s - 1)]);
    line(spectrum_line);
  }
  line("");
  std::snprintf(buf, sizeof buf,
                "Evaluations: %lld by the fit, %lld for the estimate; model runs for the estimate "
                "%lld, results reused %lld",
                static_cast<long long>(fit.evaluations), static_cast<long long>(e.trial_points),
                static_cast<long long>(e.model_runs), static_cast<long long>(e.results_reused));
  line(buf);
  std::snprintf(buf, sizeof buf, "Wall time: fit %.2f s, estimate %.2f s", fit.seconds, e.seconds);
  line(buf);
  return t;
}

std::string report_json(const Estimate& e, const FitFacts& fit) {
  const std::size_t n = e.x.size();
  std::string j = "{\n";
  j += "  \"format\": \"voxa-report 1\",\n";
  j += std::string("  \"estimate_made\": ") + (e.made ? "true" : "false") + ",\n";
  j += "  \"reason\": " + (e.made ? std::string("null") : json_str(e.why)) + ",\n";
  j += "  \"variables\": [";
  for (std::size_t k = 0; k < n; ++k) {
    const int q = int(k + 1);
    const bool known = e.made && e.cov.determined[k] && e.step[k] != 0;
    j += k ? ",\n" : "\n";
    j += "    {\"symbol\": " + json_str(symbol(k)) + ", \"value\": " + json_num(e.x[k]) +
         ", \"std_error\": " + (known ? json_num(e.cov.std_error[k]) : "null") +
         ", \"lower\": " + json_num(vd.pmin(q)) + ", \"upper\": " + json_num(vd.pmax(q)) +
         ", \"lower_hard\": " + json_num(vd.pminb(q)) +
         ", \"upper_hard\": " + json_num(vd.pmaxb(q)) +
         ", \"flag\": " + (e.made ? json_str(flag_of(e, k)) : "null") +
         ", \"step\": " + json_num(e.step.empty() ? 0.0 : e.step[k]) +
         ", \"one_sided\": " + (!e.sides.empty() && e.sides[k] == 1 ? "true" : "false") +
         ", \"coarse_step\": " + (!e.coarse.empty() && e.coarse[k] ? "true" : "false") + "}";
  }
  j += n ? "\n  ],\n" : "],\n";
  j += "  \"correlation\": ";
  if (e.made) {
    j += "[";
    for (std::size_t p = 0; p < n; ++p) {
      j += p ? ",\n    [" : "\n    [";
      for (std::size_t q = 0; q < n; ++q) j += (q ? ", " : "") + json_num(e.cov.corr[p * n + q]);
      j += "]";
    }
    j += n ? "\n  ],\n" : "],\n";
  } else {
    j += "null,\n";
  }
  j += "  \"strong_correlations\": [";
  bool first = true;
  if (e.made) {
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        const double c = e.cov.corr[p * n + q];
        if (!(std::fabs(c) > kStrong)) continue;
        j += first ? "\n" : ",\n";
        first = false;
        j += "    {\"a\": " + json_str(symbol(p)) + ", \"b\": " + json_str(symbol(q)) +
             ", \"correlation\": " + json_num(c) + "}";
      }
    }
  }
  j += first ? "],\n" : "\n  ],\n";
  j += "  \"not_determined\": [";
  first = true;
  if (e.made) {
    for (const Undetermined& u : e.cov.undetermined) {
      j += first ? "\n" : ",\n";
      first = false;
      j += "    {\"no_effect\": " + std::string(u.no_effect ? "true" : "false") +
           ", \"direction\": {";
      bool f2 = true;
      for (std::size_t k = 0; k < n; ++k) {
        if (u.step[k] == 0) continue;
        j += (f2 ? "" : ", ") + json_str(symbol(k)) + ": " + json_num(u.step[k]);
        f2 = false;
      }
      j += "}}";
    }
  }
  j += first ? "],\n" : "\n  ],\n";
  j += "  \"residual_sum_of_squares\": " + (e.made ? json_num(e.cov.rr) : "null") + ",\n";
  j += "  \"points\": " + (e.made ? std::to_string(e.cov.points) : "null") + ",\n";
  j += "  \"s2\": " + (e.made ? json_num(e.cov.s2) : "null") + ",\n";
  j += "  \"spectra\": [";
  for (std::int32_t s = 1; s <= sd.nspec; ++s) {
    j += s > 1 ? ",\n" : "\n";
    j += "    {\"file\": " + json_str(spectrum_name(s)) +
         ", \"points\": " + std::to_string(sd.spect(s).nt) +
         ", \"misfit\": " + json_num(misfit_of(fit, s)) + ", \"noise\": " +
         (e.made && std::size_t(s) <= e.cov.noise.size() ? json_num(e.cov.noise[std::size_t(s - 1)])
                                                         : "null") +
         "}";
  }
  j += sd.nspec > 0 ? "\n  ],\n" : "],\n";
  j += "  \"objective\": " + json_num(fit.objective) + ",\n";
  j += "  \"evaluations\": {\"fit\": " + std::to_string(fit.evaluations) +
       ", \"estimate\": " + std::to_string(e.trial_points) + "},\n";
  j += "  \"model_runs\": " + std::to_string(e.model_runs) + ",\n";
  j += "  \"results_reused\": " + std::to_string(e.results_reused) + ",\n";
  j += "  \"wall_time_seconds\": {\"fit\": " + json_num(fit.seconds) +
       ", \"estimate\": " + json_num(e.seconds) + "}\n";
  j += "}\n";
  return j;
}

void write_report_files(const std::string& text, const std::string& json) {
  rec::OutFile txt("voxa_report.txt", true);
  txt.put(text);
  txt.close();
  rec::OutFile js("voxa_report.json", true);
  js.put(json);
  js.close();
}

}  // namespace voxa
