#pragma once
// What a model run of the pool writes on standard error, kept until the fit
// takes its result: read from a pipe while the run goes on, in memory up to
// a bound (and so shown also when the disk is full), the rest in a spill
// file in the run's work folder.
#include <cstddef>
#include <string>

#include "base/descriptors.hpp"

namespace voxa {

class RunStderr {
 public:
  // Kept in memory up to this much.
  static constexpr std::size_t kKept = std::size_t(1) << 20;

  // A pipe for a run about to start, the rest beyond the bound going to
  // the file `spill`: the write end, for the model program, which the
  // caller closes once the program has it. A pipe that cannot be made is a
  // run-time error.
  int open(std::string spill);
  // The read end while the run may still write (negative when closed).
  int fd() const { return pipe_.get(); }
  // Takes what the run wrote so far, without waiting.
  void drain();
  // Takes no more: what programs left running by the model write later is
  // not the run's.
  void close() { pipe_.reset(); }

  // The text kept in memory, for a result that comes from elsewhere than a
  // model run to put its text in.
  std::string& kept() { return kept_; }
  const std::string& kept() const { return kept_; }
  // The spill file when something went there, or empty.
  std::string spill_file() const { return spilled_ ? spill_ : std::string(); }
  // All of it: the text in memory and what went to the spill file.
  std::string text() const;

 private:
  Fd pipe_;
  std::string kept_;
  std::string spill_;
  bool spilled_ = false;
};

}  // namespace voxa
