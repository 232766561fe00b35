#pragma once
// A fit with a store of model results is resumed by running it again, also
// after it was killed outright. A model result that the killed run left in
// the fit directory ("spect_out" of a model run under way, not yet moved to
// its archive) would then stop the rerun as a file of the user's that the
// run deletes. A mark in the fit directory, there while such a run goes on,
// tells that those files are the run's own.
namespace voxa {

class ResumeMark {
 public:
  // Where the mark of a run killed outright is found, removes the model
  // results that run left (the files beginning with "spect"); then sets
  // the mark for this run.
  ResumeMark();
  // However the run ends, but for a kill, the mark goes.
  ~ResumeMark();
  ResumeMark(const ResumeMark&) = delete;
  ResumeMark& operator=(const ResumeMark&) = delete;
};

}  // namespace voxa
