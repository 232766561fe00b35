#pragma once
// Model results for evaluations outside the fit (the error estimate) made
// in the fit directory itself, one run at a time, where no work folder can
// be made beside it (the folder above it cannot be written, or the fit
// directory's name leaves no room for a work folder's): the model runs in
// place as the fit's runs did. Before the first run the fit's own "INPUT",
// "log_kelvor" and result files are put aside, and at the end they are put
// back; each run's "log_kelvor" and result files go to a folder of their
// own in the hidden folder kRunFolder, where the estimate reads them. Side
// files that the model program writes stay as its last run left them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "model/model_runner.hpp"
#include "model/result_layer.hpp"
#include "model/stored_results.hpp"

namespace voxa {

class ResultsHere {
 public:
  ResultsHere(double timeout_seconds, std::shared_ptr<StoredResults> store);

  // As ModelRunner::await: the result of `input`, made now or earlier.
  AwayResult await(const std::string& input);
  bool started(const std::string& input) const { return results_.count(input) != 0; }
  RunnerCounts counts() const { return counts_; }
  // Puts the fit's own files back and removes the runs' folders.
  void shut_down();

 private:
  void set_aside();
  AwayResult run(const std::string& input, const std::string& dir,
                 const ResultLayer::Opening& opening);

  double timeout_;
  ResultLayer layer_;
  std::unordered_map<std::string, AwayResult> results_;
  bool aside_ = false;  // the fit's own files are in kRunFolder/fit
  bool shut_ = false;
  RunnerCounts counts_;
};

}  // namespace voxa
