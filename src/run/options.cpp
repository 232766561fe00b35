// The command line: one table of options, read with getopt_long, from which
// the help text is written too.
#include "run/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace voxa {

namespace {

using Action = Options::Action;

// One row drives everything about an option: parse_options builds the getopt_long tables from it
// and calls apply when the option is seen, and help_text prints it. The arg given to apply is
// optarg, so it is null for an option without a value and may be null where the value is optional;
// a required value is never null but can be an empty string. A bad value is reported by throwing
// OptionError from apply.
struct OptionSpec {
  const char* long_name;
  char short_name;       // 0: long form only
  const char* arg_name;  // nullptr: the option takes no value
  const char* help;
  void (*apply)(Options&, const char* arg);
};

// One line per option; the help text follows this order.
const OptionSpec kOptions[] = {
    {"help", 'h', nullptr, "show this help and exit",
     [](Options& o, const char*) { o.action = Action::Help; }},
    {"version", 0, nullptr, "show the version line and exit",
     [](Options& o, const char*) { o.action = Action::Version; }},
    {"check", 0, nullptr, "check the fit description and its files; run nothing",
     [](Options& o, const char*) { o.action = Action::Check; }},
    {"jobs", 'j', "N", "run up to N model programs at once (default 1)",
     [](Options& o, const char* arg) { o.jobs = int(option_whole("--jobs", arg, 1, 4096)); }},
    {"model", 0, "PATH", "run the model program PATH in place of kelvor found on PATH",
     [](Options& o, const char* arg) {
       // Both "--model=" and "--model ''" reach this point, since getopt_long counts an empty
       // string as a value.
       if (*arg == '\0') throw OptionError("option '--model' needs a program");
       // "--model --jobs 2" would otherwise run a program named "--jobs"
       if (*arg == '-') {
         throw OptionError(std::string("option '--model' needs a program, not '") + arg +
                           "' (write ./" + arg + " for a program of that name)");
       }
       o.model = arg;
     }},
    {"model-timeout", 0, "SECONDS", "end a model run that takes longer and stop the fit",
     [](Options& o, const char* arg) {
       o.model_timeout = option_real("--model-timeout", arg, 0.001, 1e7);
     }},
    {"model-retries", 0, "N",
     "make a model run that fails (no result, exit status not 0) again, up to N times",
     [](Options& o, const char* arg) {
       // The narrowing to int loses nothing, because option_whole has already bounded the value to
       // 0 to 1000.
       o.model_retries = int(option_whole("--model-retries", arg, 0, 1000));
     }},
    {"failed-points", 0, "WHAT",
     "stop (default): a failed trial point stops the fit; reject: it counts as worst",
     [](Options& o, const char* arg) {
       const std::string what = arg;
       if (what != "stop" && what != "reject") {
         throw OptionError("option '--failed-points' needs 'stop' or 'reject', not '" + what + "'");
       }
       // Assigned rather than only switched on, so that when the option is repeated the last one
       // decides: "reject" followed by "stop" ends as stop.
       o.reject_failed_points = what == "reject";
     }},
    {"store", 0, "DIR", "take model results from the store in DIR and add new ones to it",
     [](Options& o, const char* arg) {
       if (*arg == '\0') throw OptionError("option '--store' needs a folder");
       o.store = arg;
     }},
    {"method", 0, "NAME", "minimise with: simplex (default) or lm (Levenberg-Marquardt)",
     [](Options& o, const char* arg) {
       const std::string name = arg;
       if (name == "simplex") {
         o.method = Options::Method::Simplex;
       } else if (name == "lm") {
         o.method = Options::Method::Lm;
       } else {
         throw OptionError("option '--method' takes simplex or lm, not '" + name + "'");
       }
     }},
    {"misfit", 0, "rms|chi2",
     "minimise the sum of the spectra's RMS misfits (default) or chi-square",
     [](Options& o, const char* arg) {
       const std::string a = arg;
       if (a == "rms") {
         o.misfit = Misfit::rms;
       } else if (a == "chi2") {
         o.misfit = Misfit::chi2;
       } else {
         throw OptionError("option '--misfit' takes rms or chi2, not '" + a + "'");
       }
     }},
    {"report", 0, nullptr, "estimate errors after the fit (voxa_report.txt)",
     [](Options& o, const char*) { o.report = true; }},
    {"profile", 0, "[=SYMB,...]", "with --report, profile intervals of the variables named (all)",
     [](Options& o, const char* arg) {
       o.profile = true;
       // A null arg is a plain "--profile", which leaves the symbol list empty; an empty string is
       // "--profile=", which is refused.
       if (arg != nullptr && *arg == '\0') {
         throw OptionError("option '--profile' takes symbols of one to four characters");
       }
       // Takes one symbol off the front per turn. For "AB,CD" the comma is at 2, so "AB" is stored
       // and rest becomes "CD"; then no comma is found, substr takes the whole of "CD", and the
       // empty rest ends the loop. A leading or doubled comma gives an empty symbol and is
       // refused. Symbols add up when the option is repeated.
       for (std::string rest = arg != nullptr ? arg : ""; !rest.empty();) {
         const std::size_t comma = rest.find(',');
         const std::string sym = rest.substr(0, comma);
         if (sym.empty() || sym.size() > 4) {
           throw OptionError("option '--profile' takes symbols of one to four characters");
         }
         o.profile_symbols.push_back(sym);
         rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
       }
     }},
};

// An option whose value may be left out is written "--name=value".
bool value_optional(const OptionSpec& spec) {
  // The opening bracket in arg_name is more than help text: it selects optional_argument in
  // parse_options. getopt_long then takes a value only after "=", so in "--profile AB" the word AB
  // is left over and refused as an unexpected argument.
  return spec.arg_name != nullptr && spec.arg_name[0] == '[';
}

// Long-only options get codes above every character.
constexpr int kLongOnlyBase = 256;

// The number getopt_long returns for a row, by which parse_options finds the row again. Row 0,
// help, gives 'h'; row 1, version, has no short form and gives 256 + 1 = 257. Codes must differ
// between rows and stay clear of '?' and ':', which report errors. The cast keeps a character code
// from being negative where char is signed.
int code_of(std::size_t index) {
  const char s = kOptions[index].short_name;
  return s != 0 ? static_cast<unsigned char>(s) : kLongOnlyBase + static_cast<int>(index);
}

std::string spelling(const OptionSpec& spec) {
  // Four blanks stand in for a short form such as "-h, ", so the long names line up in the help.
  std::string s = spec.short_name != 0 ? std::string("-") + spec.short_name + ", " : "    ";
  s += "--";
  s += spec.long_name;
  if (spec.arg_name != nullptr) {
    if (!value_optional(spec)) s += ' ';
    s += spec.arg_name;
  }
  return s;
}

// The long options that `name` ("--mo") begins, when it begins more than
// one and names none exactly: "'--model', '--model-timeout'"; else empty.
std::string prefix_matches(const std::string& name) {
  // A bare "--" is turned away too, as its empty remainder would begin every long name.
  if (name.rfind("--", 0) != 0 || name.size() < 3) return {};
  const std::string part = name.substr(2);
  std::string list;
  int count = 0;
  for (const OptionSpec& spec : kOptions) {
    const std::string_view long_name = spec.long_name;
    if (long_name == part) return {};
    if (!long_name.starts_with(part)) continue;
    // For "--model-" the list grows to "'--model-timeout', '--model-retries'" and count to 2. A
    // single match is not ambiguous, so the return below gives an empty string for it.
    list += (count++ > 0 ? ", '--" : "'--") + std::string(long_name) + "'";
  }
  return count > 1 ? list : std::string();
}

}  // namespace

// Reads the whole command line before anything is acted on: --help, --version and --check only set
// the action, the last one given wins, and a later bad option still throws. Options that depend on
// each other are compared after the loop, so their order on the command line does not matter.
Options parse_options(int argc, char* const* argv) {
  std::vector<option> longs;
  std::string shorts = ":";  // leading ':' tells a missing value from an unknown option
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    const OptionSpec& spec = kOptions[i];
    // The null flag pointer makes getopt_long return the code from code_of instead of storing it
    // somewhere.
    longs.push_back({spec.long_name,
                     value_optional(spec)       ? optional_argument
                     : spec.arg_name != nullptr ? required_argument
                                                : no_argument,
                     nullptr, code_of(i)});
    if (spec.short_name != 0) {
      shorts += spec.short_name;
      // The colon marks a short option that needs a value; with the present table shorts ends as
      // ":hj:".
      if (spec.arg_name != nullptr) shorts += ':';
    }
  }
  // getopt_long takes no length and stops at an all-zero entry, so this must stay the last one.
  longs.push_back({nullptr, 0, nullptr, 0});

  Options options;
  opterr = 0;  // the errors are ours to word
  optind = 0;  // start afresh, however often this is called
  for (;;) {
    int long_index = -1;
    const int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), &long_index);
    if (c == -1) break;
    // optind already points past the word just read, so a long option that failed is the word
    // before it.
    const std::string seen = argv[optind - 1];
    if (c == '?' || c == ':') {
      // a long option is named as written (up to any "="), a short one alone
      const std::string name = seen.rfind("--", 0) == 0 ? seen.substr(0, seen.find('='))
                                                        : std::string("-") + char(optopt);
      if (c == ':') throw OptionError("option '" + name + "' needs a value");
      // For a value given to an option that takes none, as in "--help=3", optopt holds that
      // option's code; for an unknown or ambiguous long name it is 0. This separates the two
      // cases, and "--foo=3" goes on to be reported as unknown.
      if (seen.rfind("--", 0) == 0 && seen.find('=') != std::string::npos && optopt != 0) {
        throw OptionError("option '" + name + "' takes no value");
      }
      const std::string matches = prefix_matches(name);
      if (!matches.empty()) {
        throw OptionError("option '" + name + "' is ambiguous; it could be " + matches);
      }
      throw OptionError("unknown option '" + name + "'");
    }
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
      if (code_of(i) == c) kOptions[i].apply(options, optarg);
    }
  }
  // By default getopt_long moves words that are not options to the end of argv, so a stray word is
  // found here wherever it stood: "voxa foo --jobs 2" sets jobs and then refuses foo.
  if (optind < argc) {
    throw OptionError(std::string("unexpected argument '") + argv[optind] + "' (voxa takes none)");
  }
  if (options.profile && !options.report) throw OptionError("option '--profile' needs --report");
  // the least-squares search weighs its residuals for the sum of the RMS
  // misfits; it has no weighting for chi-square yet
  if (options.method == Options::Method::Lm && options.misfit == Misfit::chi2) {
    throw OptionError("option '--method lm' cannot be used with '--misfit chi2' yet");
  }
  return options;
}

std::string help_text() {
  std::string t =
      "usage: voxa [OPTION]...\n"
      "\n"
      "Fits the free variables of a kelvor model to measured X-ray spectra.\n"
      "Works in the current directory on the fit description \"input_voxa\",\n"
      "the measured spectrum files and the model templates it names.\n"
      "\n"
      "Writes progress to standard output and these files: inp_lo (best result),\n"
      "inp_weights (fitted template weights, with a weights entry), pspect and\n"
      "p101, p102, ... (fitted spectra), nspect, INPUT, mspect, log_kelvor,\n"
      "gn_trace, archives t_*, s_*, u_* (removed at start), and the summary\n"
      "sheet graph.ps (opened with gv).\n"
      "\n"
      "Options:\n";
  // the descriptions start in one column, two spaces after the widest spelling
  std::size_t column = 0;
  for (const OptionSpec& spec : kOptions) column = std::max(column, spelling(spec).size());
  // Two for the indent and two for the gap. The widest spelling, that of --model-timeout with its
  // value name, has 27 characters, so descriptions start after 31; every line is shorter than
  // that, and the resize below only pads.
  column += 4;
  for (const OptionSpec& spec : kOptions) {
    std::string line = "  " + spelling(spec);
    line.resize(column, ' ');
    t += line + spec.help + "\n";
  }
  t += "\n"
       "Exit status:\n"
       "  0    the fit finished (\"all done\"), or --check found no error\n"
       "  1    the run stopped on an error in its input, or --check found one\n"
       "  2    run-time error (a file could not be read or written), or a bad option\n"
       "  130  interrupted\n"
       "\n"
       "Guides, in the docs folder of the voxa sources: input_voxa.md (the fit\n"
       "description), fitting.md (running a fit), reliability.md (what voxa does\n"
       "when something fails).\n";
  return t;
}

// Accepts a decimal number between lo and hi, both included, and throws OptionError otherwise.
// errno is cleared first because strtol sets it on overflow but never resets it. The test of *end
// refuses trailing text such as "4x"; the empty string needs its own test, since there *end is
// already the terminating zero.
long option_whole(const char* option, const char* arg, long lo, long hi) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(arg, &end, 10);
  if (*arg == '\0' || *end != '\0' || errno != 0 || v < lo || v > hi) {
    throw OptionError(std::string("option '") + option + "' needs a whole number from " +
                      std::to_string(lo) + " to " + std::to_string(hi) + ", not '" + arg + "'");
  }
  return v;
}

// Works as option_whole does, for real numbers. The isfinite test is needed because strtod reads
// "nan", and a NaN would pass both range comparisons.
double option_real(const char* option, const char* arg, double lo, double hi) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(arg, &end);
  if (*arg == '\0' || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) {
    char range[80];
    // %g keeps the limits short: 0.001 and 1e7 print as "0.001 to 1e+07", where std::to_string
    // would write six decimals.
    std::snprintf(range, sizeof range, "%g to %g", lo, hi);
    throw OptionError(std::string("option '") + option + "' needs a number from " + range +
                      ", not '" + arg + "'");
  }
  return v;
}

}  // namespace voxa
