#pragma once
// The store of model results as the model runners use it: the identity of
// the model program taken once, at the start of the run, and the results
// of its runs taken from the store and added to it.
#include <memory>
#include <optional>
#include <string>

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
  // Adds the result of a model run of `input` that ended with the wait
  // status `source.status`, unless that run was ended from outside (a
  // signal to end it, an interrupt of the fit), which is no result of the
  // model's, or left no result file.
  void add(const std::string& input, const ResultSource& source);

  const std::string& dir() const { return store_.dir(); }

 private:
  StoredResults(ResultStore store, std::optional<Digest> model)
      : store_(std::move(store)), model_(model) {}

  ResultStore store_;
  std::optional<Digest> model_;
};

}  // namespace voxa
