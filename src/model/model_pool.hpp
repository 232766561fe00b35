#pragma once
// Concurrent model runs (voxa --jobs N): at most N model programs at once,
// each in a work folder of its own beside the fit directory (see
// model/work_folder.hpp), every result kept by the bytes of its "INPUT"
// until it is handed over.
//
// The evaluation itself stays sequential and decides everything: where it
// would run the model command in place it takes the result of its "INPUT" from
// the pool instead (waiting for it, or starting it if nobody asked for it),
// and the pool moves "log_kelvor", the result files and every side file
// the run made into the fit directory and shows what the model wrote on
// standard error, as the run in place would have. Ahead of that, the
// evaluation and the minimisers tell the pool which inputs they will
// probably need (hints), so that those runs start while earlier ones are
// still being used: runs that will be needed at once, guesses only while a
// processor is free (or the model program hardly needs one) and while
// guesses pay (the rule for guesses, model/guess_rule.hpp). With a store of
// model results, the store's layer (model/result_layer.hpp) is asked as a
// run is about to start and when it has ended.
//
// The class's work lies in units by concern: its runs (model_pool.cpp),
// scheduling (pool_schedule.cpp), delivery (pool_delivery.cpp), time limits
// and the wait for a run (pool_wait.cpp, time_limit.hpp), and each run's
// standard error (run_stderr.hpp).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/child.hpp"
#include "model/guess_rule.hpp"
#include "model/machine.hpp"
#include "model/model_runner.hpp"
#include "model/result_layer.hpp"
#include "model/run_stderr.hpp"
#include "model/stored_results.hpp"
#include "model/time_limit.hpp"
#include "model/work_folder.hpp"

namespace voxa {

// The hidden folder in the fit directory in which earlier versions kept
// their work folders: removed where one was left.
inline constexpr const char* kRunFolder = ".voxa_model_runs";

class ModelPool final : public ModelRunner {
 public:
  // Works in the current directory; removes a folder left by a killed run
  // and creates an empty one. `timeout_seconds` > 0 limits every run.
  // `store`, when given, is the store of model results.
  ModelPool(int jobs, double timeout_seconds, std::shared_ptr<StoredResults> store = nullptr);
  ~ModelPool() override;
  ModelPool(const ModelPool&) = delete;
  ModelPool& operator=(const ModelPool&) = delete;

  // What will or may be needed next, as groups of inputs (the model runs of
  // one trial point): the first `certain` groups will be needed, in this
  // order, and their runs start first, in the place of a run ahead of need
  // if no place is free; the groups after them are alternatives of which
  // perhaps one will be needed, most useful first, and each starts only
  // whole, in a place that would otherwise be idle. Runs of earlier hints
  // that these groups do not name are dropped if they have not started and
  // ended if they run (wasted); results made ahead of need that they do not
  // name go with their files.
  void hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) override;
  // Inputs needed now: they go before every other waiting run and nothing
  // is dropped.
  void hint_first(const std::vector<std::string>& inputs) override;
  bool takes_hints() const override { return true; }

  // Takes the result of the model run for `input`: waits for it (starting
  // it if needed), moves "log_kelvor", the files beginning with "spect" and
  // every other file it made into the current directory, writes what it
  // wrote on standard error to standard error, and forgets it (a later need
  // runs the model again). An interrupt meanwhile ends the fit.
  // Says whether the run ended within the time limit, and its wait status.
  ShellEnd fetch(const std::string& input);
  // The same for "INPUT" as it stands in the current directory, counted on
  // the status line.
  ShellEnd run_here() override;

  // A finished run of `input` whose files stay in its work directory: for
  // evaluations that must leave the fit directory alone. Nothing is copied
  // and nothing is written on standard error.
  AwayResult await(const std::string& input) override;
  // Whether a run of `input` has started (or ended) already.
  bool started(const std::string& input) const override;

  // Ends every running model program (the signal `signo`, or SIGTERM for 0,
  // to its process group, SIGKILL to the group after the grace period),
  // removes the hidden folder and counts the runs never taken as wasted.
  void shut_down(int signo) override;

  // What tells whether a run ahead of need (a guess) may start now without
  // delaying a needed one, once the runs so far have not shown a model
  // program that hardly uses a processor (which may always guess). By
  // default: whether this machine has a processor that nothing wants
  // (counting voxa, which needs one to use the results). Where the model
  // runs elsewhere, a gate that always opens: guesses take the free places
  // of the pool.
  void set_guess_gate(std::function<bool()> gate) { guesses_.set_gate(std::move(gate)); }
  // The machine the rule for guesses reads (by default this one).
  void set_machine(std::unique_ptr<Machine> machine) { guesses_.set_machine(std::move(machine)); }

  RunnerCounts counts() const override { return counts_; }
  int jobs() const override { return jobs_; }

 private:
  enum class State : std::uint8_t { idle, queued, running, done };
  enum class Need : std::uint8_t { now, certain, alternative };
  // One run of an input, from the moment it is asked for until its result
  // is handed over or dropped; a later need of the input starts afresh.
  struct RunState {
    State state = State::idle;
    int number = 0;  // names its work folder; 0 until started
    Child child;     // the model program while it runs
    int status = 0;  // wait status once done
    double started_at = 0;
    bool timed_out = false;
    bool needed = false;  // certain or fetched, not only ahead of need
    std::int64_t taken = 0;
    bool ahead = false;            // started as a guess
    RunStderr err;                 // what it wrote on standard error
    ResultLayer::Opening opening;  // what the store said when it was to start
    bool stored() const { return opening.way == ResultLayer::Opening::Way::stored; }
  };
  struct Job {
    const std::string* input = nullptr;  // the key in by_input_
    bool wanted = false;                 // scratch mark while a hint is taken
    std::size_t rank = 0;                // its group in the latest hint that named it
    RunState run;
  };
  struct Waiting {
    std::size_t run;
    Need need;
    std::size_t group;  // alternatives of one group start together
  };

  std::size_t find_or_add(const std::string& input);
  // Scheduling (model/pool_schedule.cpp).
  void fill_slots();
  bool make_room();  // ends the least likely run ahead of need, if one runs
  // The runs (model/model_pool.cpp).
  void end_run(std::size_t r);  // a run no longer wanted: ended, nothing kept
  // Starts run r; false when it is not needed now and could not start (no
  // room for its folder), or a guess that the store holds back.
  bool start(std::size_t r, bool needed_now);
  bool from_store(Job& job);  // true when the store had the result, or held the run back
  bool reap();                // true when a run ended
  void finish(std::size_t r, int status);
  void forget(Job& job);  // its folder and kept output go, the run starts afresh
  // Time limits and waiting (model/pool_wait.cpp).
  void check_timeouts();
  void wait_for_change();  // blocks until a run may have ended, briefly
  // Delivery (model/pool_delivery.cpp). Waits for run r (of `input`),
  // working the pool meanwhile, and counts it as taken.
  RunState& take(std::size_t r, const std::string& input);
  void deliver(Job& job);
  std::string dir_of(const RunState& run) const { return folders_.path(run.number); }

  int jobs_;
  TimeLimit limit_;
  ResultLayer layer_;
  std::vector<Job> runs_;
  std::unordered_map<std::string, std::size_t> by_input_;
  std::deque<Waiting> queue_;
  // the run whose result await() handed out last, whose folder is then put
  // with the other kept results at the next await (-1: none)
  std::ptrdiff_t awaited_ = -1;
  std::vector<std::size_t> running_;
  int next_number_ = 0;
  WorkFolders folders_;
  GuessRule guesses_;
  bool shut_ = false;
  RunnerCounts counts_;
};

}  // namespace voxa
