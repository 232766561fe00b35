#pragma once
// The command line: what a run was asked to do, read in the usual GNU way.
#include <stdexcept>
#include <string>
#include <vector>

#include "compare/chi2.hpp"

namespace voxa {

struct Options {
  enum class Action { Fit, Help, Version, Check };
  Action action = Action::Fit;
  int jobs = 1;                              // model programs that may run at once
  double model_timeout = 0;                  // seconds a model run may take; 0: no limit
  bool report = false;                       // estimate errors at the best point and report them
  bool profile = false;                      // with the report, profile intervals
  std::vector<std::string> profile_symbols;  // of these free variables; none named: of all
  std::string store;                         // folder of the store of model results; empty: none
  int model_retries = 0;                     // times a failed model run is made again
  bool reject_failed_points = false;         // a failed trial point is rejected, not a stop
  enum class Method { Simplex, Lm };
  Method method = Method::Simplex;  // the minimiser after the scan
  Misfit misfit = Misfit::rms;      // what the fit minimises
  std::string model;                // the model program; empty: kelvor on PATH
};

// A command line that cannot be obeyed; the text is one line without the
// program name.
struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the options after argv[0]; throws OptionError for an unknown option,
// a missing or bad value, or any argument that is not an option.
Options parse_options(int argc, char* const* argv);

// The text of --help: usage, every option, the exit statuses, the guides.
std::string help_text();

// Helpers for options that take a value: `arg` as a whole number in
// [lo, hi] or as a finite real number in [lo, hi]; OptionError names the
// option otherwise.
long option_whole(const char* option, const char* arg, long lo, long hi);
double option_real(const char* option, const char* arg, double lo, double hi);

}  // namespace voxa
