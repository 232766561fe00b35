// voxa: fits the free variables of a spectroscopic model to several measured
// spectra at once, running the model program through the shell.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/driver.hpp"

namespace {

const char* const kUsage =
    "usage: voxa [--help | --version]\n"
    "\n"
    "Fits the free variables of a kelvor model to measured X-ray spectra.\n"
    "Works in the current directory on the fit description \"input_voxa\",\n"
    "the measured spectrum files and the model templates it names.\n"
    "\n"
    "Writes progress to standard output and these files: inp_lo (best result),\n"
    "pspect and p101, p102, ... (fitted spectra), nspect, INPUT, mspect,\n"
    "log_kelvor, gn_trace, archives t_*, s_*, u_* (removed at start), and the\n"
    "summary sheet graph.ps (opened with gv).\n";

// N of --jobs N / -j N: a whole number from 1 up; 0 when it is none.
int jobs_value(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || n < 1 || n > 4096) return 0;
  return int(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) voxa::run_voxa();
  if (argc == 3 && (std::strcmp(argv[1], "--jobs") == 0 || std::strcmp(argv[1], "-j") == 0)) {
    const int jobs = jobs_value(argv[2]);
    if (jobs == 0) {
      std::fprintf(stderr, "voxa: --jobs needs a whole number from 1 to 4096, not '%s'\n",
                   argv[2]);
      return 2;
    }
    voxa::run_voxa(jobs);
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("VOXA_kelvor gn_straight version 231010_XQ ZJ");
    return 0;
  }
  std::fprintf(stderr, "voxa: unexpected argument '%s' (voxa takes none; see voxa --help)\n",
               argv[1]);
  return 2;
}
