#pragma once
// The store of model results as the model runners use it: the identity of
// the model program, looked at again for every result (a program replaced
// while the fit runs finds none of the old program's results, and a run
// across the change is not stored), and the results of its runs taken from
// the store and added to it.
#include <memory>
#include <optional>
#include <string>

#include "model/model_identity.hpp"
#include "model/result_store.hpp"

namespace voxa {

class StoredResults {
 public:
  // The store in the folder `dir` (relative to the current directory, the
  // fit directory), for the model program `kelvor` that PATH finds now.
  // nullptr with `error` set when the store cannot be used (for a message
  // at the start of the run). Without a model program on PATH the store is
  // opened but neither read nor added to, and a warning says so.
  static std::shared_ptr<StoredResults> open(const std::string& dir, std::string& error);

  // The stored result for `input`: its files written into `dest_dir`, its
  // standard error text to `err_fd` (nothing when negative) and added to
  // `err_text` when given; its wait status. nullopt when the store has none
  // (the model must run).
  std::optional<int> take(const std::string& input, const std::string& dest_dir, int err_fd,
                          std::string* err_text);
  // The model program's identity just before a model run starts (nullopt:
  // none to read), for add().
  std::optional<Digest> program_now() { return enabled_ ? identity_.now() : std::nullopt; }
  // Adds the result of a model run of `input` that started with the model
  // program `started_with` and ended with the wait status `source.status`.
  // Only a run that ended with exit status 0, left a result file (or a link
  // to one, stored as the file it names) and found the same program at its
  // end is added: a failed run (a disk full, a crash, a licence server
  // away) is made again next time, and so is a run during which the
  // program was replaced.
  void add(const std::string& input, const ResultSource& source,
           const std::optional<Digest>& started_with);

  const std::string& dir() const { return store_.dir(); }

 private:
  StoredResults(ResultStore store, ModelIdentity identity, bool enabled)
      : store_(std::move(store)), identity_(std::move(identity)), enabled_(enabled) {}

  ResultStore store_;
  ModelIdentity identity_;
  bool enabled_;  // a model program was found at the start
};

}  // namespace voxa
