#pragma once
// What the pool's rule for guesses reads from the machine it runs on:
// whether a processor is free now, and how much of one an ended model run
// used against the time it could have had one. The pool reads the machine
// only through this, so that a test can set the machine it simulates.
#include <memory>
#include <string>

#include "base/child.hpp"

namespace voxa {

// How much of a processor an ended model run used.
struct ProcessorUse {
  double used = 0;        // its processor time (user and system), seconds
  double could_have = 0;  // the time it could have had a processor
};

class Machine {
 public:
  virtual ~Machine() = default;
  // Whether this machine has a processor that nothing wants (counting
  // voxa, which needs one to use the results).
  virtual bool processor_idle() = 0;
  // The use of `run`, reaped after `seconds` from its start.
  virtual ProcessorUse use_of(const Child& run, double seconds) = 0;
};

// The machine voxa runs on, as the system shows it.
std::unique_ptr<Machine> this_machine();
// A machine read from the files of `proc` laid out as the system's
// ("loadavg", "pressure/cpu"), with `cpus` processors (below 1: those this
// process may use): this machine for "/proc", a made one for a test.
std::unique_ptr<Machine> machine_from(const std::string& proc, int cpus);

}  // namespace voxa
