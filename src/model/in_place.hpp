#pragma once
// The model program run in place: the model command (kModelCommand)
// through the shell in the fit directory, one run at a time, as the fit needs it. Model
// results for evaluations outside the fit (the error estimate), which must
// leave the fit directory alone, come from a pool of one job made when the
// first is asked for, or, where no work folder can be made, from runs in
// place whose files are put aside (ResultsHere). With a store of model
// results, a result found there is put in place instead of running the
// model, and every run's result is added to it.
#include <memory>
#include <string>
#include <vector>

#include "model/model_pool.hpp"
#include "model/model_runner.hpp"
#include "model/result_layer.hpp"
#include "model/results_here.hpp"
#include "model/stored_results.hpp"

namespace voxa {

class InPlaceRunner final : public ModelRunner {
 public:
  // Works in the current directory and removes a work folder left there by
  // a killed run. `timeout_seconds` > 0 limits every run. `store`, when
  // given, is the store of model results.
  explicit InPlaceRunner(double timeout_seconds, std::shared_ptr<StoredResults> store = nullptr);

  ShellEnd run_here() override;
  void hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) override;
  void hint_first(const std::vector<std::string>&) override {}
  AwayResult await(const std::string& input) override;
  bool started(const std::string& input) const override;
  RunnerCounts counts() const override;
  void shut_down(int signo) override;

 private:
  // Makes the pool, or the runs in place, at the first need.
  void make_away();
  ShellEnd run_with_store();

  double timeout_;
  std::shared_ptr<StoredResults> store_;  // for the runs made away
  ResultLayer layer_;
  std::int64_t runs_ = 0;    // model programs run in place
  std::int64_t stored_ = 0;  // results put in place from the store
  std::unique_ptr<ModelPool> away_;
  std::unique_ptr<ResultsHere> here_;
};

}  // namespace voxa
