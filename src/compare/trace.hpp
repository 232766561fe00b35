#pragma once
// The comparison trace "gn_trace": a line for every outcome of the gap
// background in the fit's evaluations, written to a file that the first
// line creates (a run whose comparisons leave no line leaves no file) and
// that ends with the run.
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "base/files.hpp"

namespace voxa {

class CompareTrace {
 public:
  CompareTrace();
  ~CompareTrace();
  CompareTrace(const CompareTrace&) = delete;
  CompareTrace& operator=(const CompareTrace&) = delete;

  // One line: the gap in mesh points, nt, the last model row, then the
  // values that decided the outcome.
  void line(std::int32_t g, std::int32_t nt, std::int32_t mhi, std::initializer_list<double> v);

 private:
  std::unique_ptr<rec::OutFile> file_;
};

}  // namespace voxa
