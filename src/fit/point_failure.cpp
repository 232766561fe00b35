// The words of a failed trial point, and the stop where failures stop the
// fit.
#include "fit/point_failure.hpp"

#include <sys/wait.h>

#include <cstdio>

#include "base/format.hpp"
#include "base/listread.hpp"
#include "base/stop.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

// Gives an empty string for a normal exit with status 0, and for a status that is neither an exit
// nor a signal, so a caller can test for empty to see whether there is anything to report. An exit
// with code 3 gives "exit status 3".
std::string run_end_text(int wait_status) {
  char text[48] = "";
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0) {
    std::snprintf(text, sizeof text, "exit status %d", WEXITSTATUS(wait_status));
  } else if (WIFSIGNALED(wait_status)) {
    std::snprintf(text, sizeof text, "killed by signal %d", WTERMSIG(wait_status));
  }
  return text;
}

std::string PointFailure::reason() const {
  std::string where = " for template " + tmpl + " of spectrum " + std::to_string(ispec);
  switch (cause) {
    case Cause::timeout: {
      char text[64];
      std::snprintf(text, sizeof text, "model program did not finish within %g s", limit);
      return text + where;
    }
    case Cause::exit_status: return "model program ended with " + run_end_text(status) + where;
    case Cause::result: {
      std::string r = model_read_text(read) + where;
      // The way the process ended is added only when it was abnormal: a model killed by signal 9
      // appends " (killed by signal 9)", while exit status 0 leaves the read message as it is.
      if (const std::string end = run_end_text(status); !end.empty()) r += " (" + end + ")";
      return r;
    }
    case Cause::misfit: return "misfit not finite for spectrum " + std::to_string(ispec);
  }
  return "failed";
}

std::string point_values(std::span<const double> x) {
  std::string text;
  for (std::size_t k = 0; k < x.size(); ++k) {
    // x counts from 0 but vd.ivar from 1, so x[0] takes its name through vd.ivar(1); x must keep
    // that order or values get the wrong names.
    const std::string symbol(rec::trim_right(vd.varsymbol(vd.ivar(std::int32_t(k) + 1))));
    char value[40];
    // Nine significant digits: 0.12345678912 is shown as 0.123456789.
    std::snprintf(value, sizeof value, "%.9g", x[k]);
    if (k > 0) text += ' ';
    text += symbol + "=" + value;
  }
  return text;
}

[[noreturn]] void stop_at(const PointFailure& f) {
  switch (f.cause) {
    case PointFailure::Cause::timeout: {
      // a model program that hangs would stall the fit for ever
      char text[96];
      std::snprintf(text, sizeof text, "Error model program did not finish within %g s", f.limit);
      rec::out("(a)"_fmt, text);
      stop("Error");
    }
    // No break follows, here or after the stop above, because neither call is expected to return;
    // if one did, control would run on into the next case.
    case PointFailure::Cause::result: stop_for_model_read(f.read, f.largest);
    case PointFailure::Cause::exit_status:
    case PointFailure::Cause::misfit: break;
  }
  // only rejected points fail so: never here where failures stop the fit
  rec::out("(2a)"_fmt, "Error ", f.reason());
  stop("Error");
}

}  // namespace voxa
