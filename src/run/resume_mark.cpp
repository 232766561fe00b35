// The record of a fit with a store of model results, and what a killed one
// left.
#include "run/resume_mark.hpp"

#include <unistd.h>

#include <string>
#include <vector>

#include "model/results_in_place.hpp"

namespace voxa {

ResumeMark::ResumeMark(bool resumable) : resumable_(resumable) {
  for (const std::string& name : results_left_by_a_killed_fit()) ::unlink(name.c_str());
  const std::vector<std::string> known = recorded_result_names();
  ::unlink(kResultRecord);
  // Where the record cannot be made, a killed fit's leftovers are the
  // user's to remove, as without a store.
  if (resumable_) start_result_record(known);
}

ResumeMark::~ResumeMark() {
  if (resumable_) end_result_record();
}

}  // namespace voxa
