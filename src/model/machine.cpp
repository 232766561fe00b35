// The machine voxa runs on, read from the system: the processors it may
// use, the run queue, how long tasks waited for a processor, and the
// processor time of the model runs.
#include "model/machine.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace voxa {

namespace {

struct Load {
  double last_minute = 0;  // processes that wanted a processor, on average
  int now = 0;             // processes that want one now, this one included (0: unknown)
};

Load load_now(const std::string& proc) {
  std::ifstream f(proc + "/loadavg");
  double b = 0, c = 0;
  char slash = 0;
  Load load;
  if (!(f >> load.last_minute >> b >> c >> load.now >> slash)) return Load{};
  return load;
}

// Microseconds since boot during which some task of this machine waited
// for a processor; -1 where the system does not keep the count.
long long processor_wait_total(const std::string& proc) {
  std::ifstream f(proc + "/pressure/cpu");
  std::string some, avg10, avg60, avg300, total;
  if (!(f >> some >> avg10 >> avg60 >> avg300 >> total) || some != "some" ||
      total.rfind("total=", 0) != 0) {
    return -1;
  }
  return std::strtoll(total.c_str() + 6, nullptr, 10);
}

class ThisMachine final : public Machine {
 public:
  ThisMachine(std::string proc, int cpus) : proc_(std::move(proc)), cpus_(cpus) {
    if (cpus_ < 1) {
      cpu_set_t set;
      CPU_ZERO(&set);
      if (::sched_getaffinity(0, sizeof set, &set) == 0) cpus_ = CPU_COUNT(&set);
    }
    if (cpus_ < 1) cpus_ = 1;
    waits_total_ = processor_wait_total(proc_);
    waits_at_ = monotonic_seconds();
  }

  bool processor_idle() override {
    // A processor is idle when no task of the machine has had to wait for
    // one of late (a quarter of a second, smoothed: a count of the tasks
    // that want one now changes from one moment to the next on a busy
    // machine), and when fewer tasks want one now than there are.
    const double now = monotonic_seconds();
    if (now - waits_at_ >= 0.02) {
      const long long total = processor_wait_total(proc_);
      if (total >= 0 && waits_total_ >= 0) {
        const double share = double(total - waits_total_) * 1e-6 / (now - waits_at_);
        waited_share_ += std::min(1.0, (now - waits_at_) / 0.25) * (share - waited_share_);
      }
      waits_total_ = total;
      waits_at_ = now;
    }
    if (waits_total_ >= 0 && waited_share_ > 0.05) return false;
    const int runnable = load_now(proc_).now;
    return runnable > 0 && runnable + 1 <= cpus_;
  }

  ProcessorUse use_of(const Child& run, double seconds) override {
    // On a machine with more work than processors, a run could have had
    // only its share of them.
    const double load = load_now(proc_).last_minute;
    const double share = load > cpus_ ? cpus_ / load : 1.0;
    return ProcessorUse{run.cpu_seconds(), share * seconds};
  }

 private:
  std::string proc_;
  int cpus_;
  // how much of late some task of the machine waited for a processor
  long long waits_total_ = -1;  // its count when last read
  double waits_at_ = 0;         // and when
  double waited_share_ = 0;     // the share of the time, smoothed
};

}  // namespace

std::unique_ptr<Machine> this_machine() { return machine_from("/proc", 0); }

std::unique_ptr<Machine> machine_from(const std::string& proc, int cpus) {
  return std::make_unique<ThisMachine>(proc, cpus);
}

}  // namespace voxa
