// The comparison trace file.
#include "compare/trace.hpp"

namespace voxa {

CompareTrace::CompareTrace() = default;

// What was written stays: every stop has flushed the file already.
CompareTrace::~CompareTrace() = default;

void CompareTrace::line(std::int32_t g, std::int32_t nt, std::int32_t mhi,
                        std::initializer_list<double> v) {
  if (!file_) file_ = std::make_unique<rec::OutFile>("gn_trace");
  rec::Writer w("(3i5,9f15.6)"_fmt, *file_);
  w << g << nt << mhi;
  for (double x : v) w << x;
  w.end();
}

}  // namespace voxa
