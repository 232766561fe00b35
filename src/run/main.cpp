// voxa: fits the free variables of a spectroscopic model to several measured
// spectra at once, running the model program through the shell.
#include <cstdio>
#include <new>

#include "base/status_line.hpp"
#include "base/stop.hpp"
#include "check/check.hpp"
#include "check/profile_names.hpp"
#include "run/driver.hpp"
#include "run/options.hpp"
#include "run/store_check.hpp"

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
    case voxa::Options::Action::Help: std::fputs(voxa::help_text().c_str(), stdout); return 0;
    case voxa::Options::Action::Version:
      std::puts("VOXA_kelvor gn_straight version 231010_XQ ZJ");
      return 0;
    case voxa::Options::Action::Check:
      if (!options.store.empty()) return voxa::check_store(options.store);
      try {
        return voxa::check::run_check(options.profile_symbols, options.model);
      } catch (const voxa::RunEnd& end) {
        std::fflush(nullptr);
        return end.status;
      }
    case voxa::Options::Action::Fit: break;
  }
  // A profile asked for a name that is no free variable would cost a whole
  // fit for nothing: refused as a bad option, before anything is done.
  if (const auto refused = voxa::check::profile_names_refused(options.profile_symbols)) {
    std::fprintf(stderr, "voxa: %s; see voxa --help\n", refused->c_str());
    return 2;
  }
  // Every run ends here, however deep the stop, the run-time error or the
  // interrupt that ended it: the messages are out, the files flushed.
  try {
    // Memory that runs out where no file is being read still ends the run
    // as a run-time error, with the output so far kept.
    try {
      voxa::run_voxa(options);
    } catch (const std::bad_alloc&) {
      voxa::runtime_error("memory", "out of memory");
    }
  } catch (const voxa::RunEnd& end) {
    std::fflush(nullptr);  // cannot end the run a second time
    voxa::status::summary(end.status, end.text);
    return end.status;
  }
}
