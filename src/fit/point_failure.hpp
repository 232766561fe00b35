#pragma once
// Why a trial point has no value: its model run failed (after the retries
// the run allows), or what the run gave cannot be compared. Where failed
// points stop the fit (the default), a failure ends it with the words it
// always had; where they are rejected, the point counts as worse than every
// other point and the fit goes on.
#include <cstdint>
#include <span>
#include <string>

#include "model/file_read_model.hpp"

namespace voxa {

// What a trial point whose model run failed does to the fit.
enum class FailedPoints : std::uint8_t { stop, reject };

struct PointFailure {
  enum class Cause : std::uint8_t {
    timeout,      // a model run took longer than the time limit
    exit_status,  // the model program ended with a status other than 0
    result,       // the model result cannot be used (`read` says why)
    misfit,       // the spectrum's misfit is not a finite number
  };
  Cause cause = Cause::result;
  ModelRead read = ModelRead::ok;
  double largest[2] = {0, 0};  // for ModelRead::xld_scale: the columns' largest values
  int status = 0;              // the wait status of the last model run, if one ran
  double limit = 0;            // for a timeout: the time limit in seconds
  std::int32_t ispec = 0;      // the spectrum
  std::string tmpl;            // the template (trailing blanks removed); empty for a misfit

  // What failed, in one line without a line end.
  std::string reason() const;
};

// How a model run ended, in a few words ("exit status 3", "killed by signal
// 9"); empty for a run that ended with exit status 0.
std::string run_end_text(int wait_status);

// The values of the trial point x, symbol by symbol: "W1=1.5 E2=-0.25".
std::string point_values(std::span<const double> x);

// Where failed points stop the fit: the console line of this failure, and
// the stop. Never returns.
[[noreturn]] void stop_at(const PointFailure& f);

}  // namespace voxa
