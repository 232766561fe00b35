// voxa: fits the free variables of a spectroscopic model to several measured
// spectra at once, running the model program through the shell.
#include <cstdio>
#include <cstring>

#include "base/stop.hpp"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    // Every run ends here, however deep the stop, the run-time error or the
    // interrupt that ended it: the messages are out, the files flushed.
    try {
      voxa::run_voxa();
    } catch (const voxa::RunEnd& end) {
      std::fflush(nullptr);  // cannot end the run a second time
      return end.status;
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
