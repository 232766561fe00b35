#pragma once
// What the report says, decided once: the rows of the variables with their
// flags and the errors that are known, the strong pairs, the directions the
// data miss, the spectra. The people's text and the programs' JSON both
// print this view and decide nothing of their own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/chi2.hpp"
#include "report/estimate.hpp"
#include "report/matrix.hpp"

namespace voxa {

// What the fit itself contributes to the report.
struct FitFacts {
  std::int64_t evaluations = 0;  // evaluations of the objective
  double seconds = 0;            // wall time of the fit, start to the end of the minimiser
  double objective = 0;          // the lowest value of the objective
  std::vector<double> misfits;   // there, the misfit of each spectrum
  // Model runs that the store of model results saved, fit and estimate
  // together; below 0 when no store is used.
  std::int64_t store_saved = -1;
  Misfit misfit = Misfit::rms;      // what the fit minimised
  std::optional<Chi2Summary> chi2;  // where chi-square is wanted: at the best point
  std::vector<double> chi2s;        // there, each spectrum's chi-square
};

// Pairs of variables correlated more strongly than this are named.
inline constexpr double kStrongCorrelation = 0.9;

struct VariableRow {
  std::string symbol;
  double value = 0;
  double lower = 0, upper = 0;            // soft bounds
  double lower_hard = 0, upper_hard = 0;  // hard bounds
  std::optional<double> std_error;        // only where the estimate determines it
  std::optional<std::string> flag;        // "", "at bound", ...; none without an estimate
  double resolution = 0;                  // with which the value reaches the model
  std::optional<std::string> note;        // a word beside the error
  double step = 0;                        // difference step; 0: none
  bool one_sided = false;
  bool coarse = false;
  int enlarged = 0;          // times the step was enlarged
  bool bound_first = false;  // a bound was within the first step already
};

struct StrongPair {
  std::string a, b;
  double correlation = 0;
};

// A direction the data do not determine, as the report names it.
struct MissedDirection {
  enum class Kind {
    no_room,      // one variable whose bounds leave no room for a step
    no_effect,    // one variable that changes no spectrum at all
    too_little,   // one variable that changes the spectra too little to be measured
    combination,  // a change of several variables together
  };
  Kind kind = Kind::combination;
  bool no_effect = false;
  // The variables that take part and their shares (the largest 1 in size).
  std::vector<std::pair<std::string, double>> direction;
  // The combinations of them that the data determine: the variables with
  // their weights, the value at the best point and its standard error.
  struct Determined {
    std::vector<std::pair<std::string, double>> weights;
    double value = 0, std_error = 0;
  };
  std::vector<Determined> determined;
};

// A profile interval: the ends of one and two errors as values (NaN where
// the profile did not rise that far), and what the report says of it.
struct ProfileRow {
  std::string symbol;
  double value = 0;
  double lower1 = 0, upper1 = 0, lower2 = 0, upper2 = 0;
  bool lower_bound = false, upper_bound = false, second_minimum = false;
  std::string why;  // when it could not be made
  // with which the value reaches the model: no end of the profile can be
  // placed more finely than the first step away from the best value
  double resolution = 0;
};

struct SpectrumRow {
  std::string file;
  std::int32_t points = 0;
  double misfit = 0;
  std::optional<double> noise;  // the noise its errors rest on; none without an estimate
  std::optional<double> chi2;   // where chi-square is wanted
};

// A derived symbol at the best point with the error propagated from the
// covariance of the variables it uses.
struct DerivedRow {
  std::string symbol;
  double value = 0;
  std::optional<double> std_error;  // none where it cannot be propagated
  std::string expression;
};

// A fitted template weight ("weights free") of the best point.
struct WeightRow {
  std::int32_t spectrum = 0;
  std::string tmpl;
  double weight = 0;
  std::optional<double> std_error;  // none for a weight at 0 or one not determined
  bool kept = false;                // the first template's, held at its start weight
};

struct ReportView {
  bool made = false;
  std::string why;  // when not made
  std::vector<VariableRow> variables;
  Matrix correlation;  // when made
  std::vector<StrongPair> strong;
  std::vector<MissedDirection> missed;
  std::optional<std::vector<ProfileRow>> profiles;  // when asked for
  bool any_coarse = false, any_enlarged = false;
  bool any_one_sided_near = false;      // one-sided because a bound is near the value
  bool any_one_sided_enlarged = false;  // one-sided because an enlarged step met a bound
  double rr = 0, s2 = 0;
  std::size_t points = 0;
  std::vector<SpectrumRow> spectra;
  double objective = 0;
  FitFacts fit;
  std::int64_t estimate_points = 0;
  std::vector<DerivedRow> derived;  // the derived symbols used, when made
  std::vector<WeightRow> weights;   // fitted template weights
  // Their errors include the variables' uncertainty (made), or hold the
  // variables at their best values (the estimate could not be made).
  bool weight_errors_free = false;
};

// The view of estimate e with the names, bounds and misfits of the fit.
ReportView report_view(const Estimate& e, const FitFacts& fit);

// What the report files leave out, so that they are the same however many
// model runs went at once: the model runs and reused results of the
// estimate and the wall times, one line for standard error.
std::string report_accounting(const Estimate& e, const FitFacts& fit);

}  // namespace voxa
