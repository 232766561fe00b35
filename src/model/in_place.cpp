// The model program in the fit directory, and a pool of one job for the
// results that must be made elsewhere.
#include "model/in_place.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/descriptors.hpp"
#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/shell.hpp"
#include "base/status_line.hpp"

namespace voxa {

namespace {

// Shows the kept standard error of a model run when the run is over
// (a closed standard error loses the text only).
struct ShownAtEnd {
  int fd;
  ~ShownAtEnd() {
    if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0) copy_bytes(fd, STDERR_FILENO);
  }
};

}  // namespace

InPlaceRunner::InPlaceRunner(double timeout_seconds, std::shared_ptr<StoredResults> store)
    : timeout_(timeout_seconds), store_(store), layer_(std::move(store)) {
  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
}

ShellEnd InPlaceRunner::run_here() {
  // what the model program writes on standard error starts a line of its
  // own, not the end of the status line
  status::make_room();
  if (layer_.keeps()) return run_with_store();
  status::model_result(false);
  ++runs_;
  return shell_within(kModelCommand, timeout_, -1);
}

ShellEnd InPlaceRunner::run_with_store() {
  std::string input;
  if (!rec::read_file("INPUT", input)) {
    // the model run reports what is wrong with its input, as without a store
    status::model_result(false);
    ++runs_;
    return shell_within(kModelCommand, timeout_, -1);
  }
  // The moment the model program would have started: all output out first.
  check_interrupt();
  rec::flush_all();
  const ResultLayer::Opening opening = layer_.open(
      input, true, [] { return std::string("."); }, STDERR_FILENO, nullptr);
  if (opening.way == ResultLayer::Opening::Way::stored) {
    ++stored_;
    status::stored_result();
    return ShellEnd{true, opening.status};
  }
  status::model_result(false);
  ++runs_;
  // Its standard error is kept, to be stored with the result, and shown
  // when it ends; where it cannot be kept, the run is not stored.
  const Fd err(::memfd_create("voxa-model-stderr", MFD_CLOEXEC));
  const ShownAtEnd shown{err.get()};  // however the run ends
  const ShellEnd end = shell_within(kModelCommand, timeout_, err.get());
  if (err.open() && end.finished) {
    layer_.close(input, opening, ResultSource{".", "", end.status, "", err.get()});
  }
  return end;
}

void InPlaceRunner::make_away() {
  if (away_ || here_) return;
  const std::string why = WorkFolders::why_not();
  if (why.empty()) {
    away_ = std::make_unique<ModelPool>(1, timeout_, store_);
    return;
  }
  // as the fit did, the model runs in place
  const std::string line = "voxa: no work folders beside the fit directory (" + why +
                           "): the model runs of the estimate are made in place\n";
  rec::flush_all();
  std::fwrite(line.data(), 1, line.size(), stderr);
  here_ = std::make_unique<ResultsHere>(timeout_, store_);
}

void InPlaceRunner::hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) {
  // The fit takes no hints here (takes_hints()): these are for results
  // made away from the fit directory.
  make_away();
  if (away_) away_->hint(groups, certain);
}

AwayResult InPlaceRunner::await(const std::string& input) {
  make_away();
  return away_ ? away_->await(input) : here_->await(input);
}

bool InPlaceRunner::started(const std::string& input) const {
  return (away_ && away_->started(input)) || (here_ && here_->started(input));
}

RunnerCounts InPlaceRunner::counts() const {
  RunnerCounts c = away_ ? away_->counts() : here_ ? here_->counts() : RunnerCounts{};
  c.started += runs_;
  c.used += runs_;
  c.stored += stored_;
  return c;
}

void InPlaceRunner::shut_down(int signo) {
  if (away_) away_->shut_down(signo);
  if (here_) here_->shut_down();
}

}  // namespace voxa
