// The state of one run: made from the settings, ended with the run.
#include "fit/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/interrupt.hpp"
#include "model/in_place.hpp"
#include "model/model_pool.hpp"

namespace voxa {

namespace {

// Whether the user said that the model program runs on other machines (a
// wrapper hands each run to a cluster): VOXA_MODEL_ELSEWHERE set to
// anything but "" or "0".
bool model_runs_elsewhere() {
  const char* const v = std::getenv("VOXA_MODEL_ELSEWHERE");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

std::unique_ptr<ModelRunner> model_runner(const RunSettings& s) {
  if (s.jobs > 1) {
    // The work folders of concurrent runs lie beside the fit directory;
    // where they cannot, the model runs one at a time, in place.
    const std::string why = WorkFolders::why_not();
    if (why.empty()) {
      auto pool = std::make_unique<ModelPool>(s.jobs, s.model_timeout, s.store);
      // Runs elsewhere take no processor of this machine, whose load then
      // says nothing: a run ahead of need may take any free place.
      if (model_runs_elsewhere()) pool->set_guess_gate([] { return true; });
      return pool;
    }
    const std::string line = "voxa: no work folders for --jobs beside the fit directory (" + why +
                             "): the model runs one at a time\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return std::make_unique<InPlaceRunner>(s.model_timeout, s.store);
}

}  // namespace

Run::Run(const RunSettings& settings) : Run(model_runner(settings), settings) {}

Run::Run(std::unique_ptr<ModelRunner> model, double model_timeout)
    : model_(std::move(model)), model_timeout_(model_timeout) {}

Run::Run(std::unique_ptr<ModelRunner> model, const RunSettings& settings)
    : model_(std::move(model)),
      model_timeout_(settings.model_timeout),
      model_retries_(settings.model_retries),
      failed_points_(settings.failed_points),
      misfit_(settings.misfit) {}

Run::~Run() { model_->shut_down(interrupt_signal()); }

}  // namespace voxa
