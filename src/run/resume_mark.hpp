#pragma once
// A fit with a store of model results is resumed by running it again, also
// after it was killed outright. A model result that the killed fit left in
// the fit directory (the result of a model run under way, not yet moved to
// its archive) would then stop the rerun as a file of the user's that the
// run deletes. The record of the names its model runs gave their results,
// there while such a fit goes on, tells those files from the user's: only
// they go, and a file of the user's stops the rerun as in any run.
namespace voxa {

class ResumeMark {
 public:
  // Removes the model results that a fit killed outright left, as its
  // record names them (any run, once nothing stops it on a file of the
  // user's); then, for a fit that can be resumed (`resumable`), starts the
  // record of this one, with the names the killed one had seen.
  explicit ResumeMark(bool resumable);
  // However the run ends, but for a kill, the record goes.
  ~ResumeMark();
  ResumeMark(const ResumeMark&) = delete;
  ResumeMark& operator=(const ResumeMark&) = delete;

 private:
  bool resumable_;
};

}  // namespace voxa
