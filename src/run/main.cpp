// voxa: fits the free variables of a spectroscopic model to several measured
// spectra at once, running the model program through the shell.
#include <cstdio>

#include "check/check.hpp"
#include "run/driver.hpp"
#include "run/options.hpp"

int main(int argc, char** argv) {
  voxa::Options options;
  try {
    options = voxa::parse_options(argc, argv);
  } catch (const voxa::OptionError& e) {
    // Nothing has been touched yet: one line and the status of a bad start.
    std::fprintf(stderr, "voxa: %s; see voxa --help\n", e.what());
    return 2;
  }
  switch (options.action) {
    case voxa::Options::Action::Help:
      std::fputs(voxa::help_text().c_str(), stdout);
      return 0;
    case voxa::Options::Action::Version:
      std::puts("VOXA_kelvor gn_straight version 231010_XQ ZJ");
      return 0;
    case voxa::Options::Action::Check:
      return voxa::check::run_check();
    case voxa::Options::Action::Fit:
      break;
  }
  voxa::run_voxa(options);
}
