#pragma once
// The pool's rule for runs ahead of need (guesses): whether one may start
// now without delaying a needed run. It reads the machine only through
// Machine (model/machine.hpp), and learns from the runs so far how much of
// a processor the model program uses and how often guesses pay.
#include <cstdint>
#include <functional>
#include <memory>

#include "base/child.hpp"
#include "model/machine.hpp"

namespace voxa {

class GuessRule {
 public:
  explicit GuessRule(std::unique_ptr<Machine> machine) : machine_(std::move(machine)) {}

  // What tells whether a guess may start once the runs so far have not
  // shown a model program that hardly uses a processor (which may always
  // guess): by default whether the machine has a processor that nothing
  // wants (counting voxa, which needs one to use the results).
  void set_gate(std::function<bool()> gate) { gate_ = std::move(gate); }
  void set_machine(std::unique_ptr<Machine> machine) { machine_ = std::move(machine); }

  // Whether a guess may start now.
  bool allows();
  // A guess started; a guess whose result was taken.
  void guessed() { ++guesses_; }
  void paid() { ++paid_; }
  // A run that ended by itself after `seconds` from its start.
  void ended(const Child& run, double seconds);

 private:
  std::unique_ptr<Machine> machine_;
  std::function<bool()> gate_;
  std::int64_t guesses_ = 0, paid_ = 0;
  // the processor time of the runs that ended by themselves so far, and
  // the time they could have had a processor
  std::int64_t timed_runs_ = 0;
  double model_cpu_ = 0, model_wall_ = 0;
};

}  // namespace voxa
