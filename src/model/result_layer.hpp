#pragma once
// The store of model results as one layer between a runner and the model
// program. A runner asks it at the two moments that matter to a store: when
// a model run of an input is about to start (open: the stored result is put
// in the run's folder instead, or the run goes ahead, or a run ahead of need
// is held back while every needed result so far came from the store), and
// when a run it let go ahead has ended (close: its result is added). Without
// a store every run goes ahead and nothing is kept. The runners know nothing
// else of the store.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/stored_results.hpp"

namespace voxa {

class ResultLayer {
 public:
  explicit ResultLayer(std::shared_ptr<StoredResults> store = nullptr) : store_(std::move(store)) {}

  // Whether results are looked up and added: a run's standard error is then
  // kept, to be added with its result.
  bool keeps() const { return store_ != nullptr; }

  // What open() decided for a run.
  struct Opening {
    enum class Way : std::uint8_t { stored, run, held };
    Way way = Way::run;
    int status = 0;                 // stored: the wait status of the stored run
    std::optional<Digest> program;  // run: the model program it starts with
  };

  // A model run of `input` is about to start, needed now or (`needed`
  // false) ahead of need. Where the store holds its result, the result
  // files go into the folder that `folder` makes, its standard error text
  // to `err_fd` (nowhere when negative) and into `err_text` when given, and
  // the way is `stored`. A run ahead of need that the store does not hold
  // is `held` while every needed result so far came from the store: a
  // refit, or a rerun up to where the earlier run ended, needs only results
  // of the store.
  Opening open(const std::string& input, bool needed, const std::function<std::string()>& folder,
               int err_fd, std::string* err_text);

  // A run that open() let go ahead has ended within its time limit: its
  // result (see StoredResults::add) is added.
  void close(const std::string& input, const Opening& opening, const ResultSource& result);

 private:
  std::shared_ptr<StoredResults> store_;
  // every needed result so far came from the store
  bool replaying_ = true;
};

}  // namespace voxa
