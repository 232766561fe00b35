// The model program in the fit directory, and a pool of one job for the
// results that must be made elsewhere.
#include "model/in_place.hpp"

#include <filesystem>

#include "base/shell.hpp"
#include "base/status_line.hpp"

namespace voxa {

InPlaceRunner::InPlaceRunner(double timeout_seconds) : timeout_(timeout_seconds) {
  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
}

bool InPlaceRunner::run_here() {
  // what the model program writes on standard error starts a line of its
  // own, not the end of the status line
  status::make_room();
  status::model_result(false);
  ++runs_;
  return shell_within(kModelCommand, timeout_);
}

ModelPool& InPlaceRunner::away() {
  if (!away_) away_ = std::make_unique<ModelPool>(1, timeout_);
  return *away_;
}

void InPlaceRunner::hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) {
  // The fit takes no hints here (takes_hints()): these are for results
  // made away from the fit directory.
  away().hint(groups, certain);
}

AwayResult InPlaceRunner::await(const std::string& input) { return away().await(input); }

bool InPlaceRunner::started(const std::string& input) const {
  return away_ && away_->started(input);
}

RunnerCounts InPlaceRunner::counts() const {
  RunnerCounts c = away_ ? away_->counts() : RunnerCounts{};
  c.started += runs_;
  c.used += runs_;
  return c;
}

void InPlaceRunner::shut_down(int signo) {
  if (away_) away_->shut_down(signo);
}

}  // namespace voxa
