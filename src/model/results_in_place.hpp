#pragma once
// The model's result files in the fit directory: the entries whose names
// begin with "spect" and that are not folders, as "rm spect*" and
// "cp spect* mspect" take them. While a fit that can be resumed after a
// kill goes on (one with a store of model results), a record in the fit
// directory holds the names its model runs gave their results, so that the
// rerun tells the result that the killed fit left from a file of the
// user's.
#include <string>
#include <vector>

namespace voxa {

// Their names, in the order the directory lists them.
std::vector<std::string> results_in_place();

// Removes them, without a word: "mspect" keeps a copy of the result that
// was read.
void remove_results_in_place();

// The file of the record: there while a fit that can be resumed goes on,
// left behind by one that was killed outright.
inline constexpr const char* kResultRecord = ".voxa_store_run";

// The names that the record left by a killed fit holds; none when there is
// no such record.
std::vector<std::string> recorded_result_names();

// The model results in place that the record left by a killed fit names:
// what that fit left, which the next run removes.
std::vector<std::string> results_left_by_a_killed_fit();

// Starts the record of this fit with the names `known` (those of the
// record a killed fit left: the same model names its results alike). Where
// the record cannot be written, there is none.
void start_result_record(const std::vector<std::string>& known);

// Adds the names of the results now in place that the record does not hold
// yet; nothing when no record is kept. Called as each model result is put
// in place.
void record_results_in_place();

// Ends the record and removes its file.
void end_result_record();

}  // namespace voxa
