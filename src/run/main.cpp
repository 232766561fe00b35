// voxa: fits the free variables of a spectroscopic model to several measured
// spectra at once, running the model program through the shell.
#include <cstdio>
#include <cstring>
#include <new>

#include "run/driver.hpp"
#include "run/stop.hpp"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    // Memory that runs out where no file is being read still ends the run
    // as a run-time error, with the output so far kept.
    try {
      voxa::run_voxa();
    } catch (const std::bad_alloc&) {
      voxa::runtime_error("memory", "out of memory");
    }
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
