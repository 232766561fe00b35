#pragma once
// File names that a run deletes or overwrites on its own: a measured file
// or a template must not carry one of them.
#include <string>
#include <string_view>
#include <vector>

#include "check/description.hpp"

namespace voxa::check {

// The name as a file of the working directory: "./" in front changes nothing.
std::string_view in_working_directory(std::string_view name);

// Whether a run deletes or overwrites a file of this name in the working
// directory: the prefixes of the archives ("s_", "t_", "u_") and of the
// model results ("spect"), and the run's working files; with
// `fitted_weights` (the description has a weights entry) also the file of
// the fitted weights, "inp_weights", which other runs never write.
bool reserved_name(std::string_view name, bool fitted_weights = false);

// The first measured file or template of description d with a reserved
// name, or nullptr.
const NamedFile* first_reserved(const Description& d, const std::vector<NamedFile>& files);

// Whether a run of description d writes "inp_weights": it has a weights entry.
bool writes_fitted_weights(const Description& d);

// Whether a name has the form of an archived model result as the archiving
// writes it: "s_", "t_" or "u_", two fields of two digits from 11 to 99
// (the spectrum number and the template number, each plus 10), then at
// least one character (the template's name).
bool archive_form(std::string_view name);

// The template name that an archive-form name ends in; empty for a name
// not of archive form.
std::string_view archived_template(std::string_view name);

// The files of the working directory that the run's deleting commands
// ("rm s_*", "rm t_*", "rm u_*" and "rm spect*") would remove and that no
// run wrote: every entry that is not a directory, whose name begins with one
// of those prefixes, that is not of archive form and that is not a model
// result that a fit killed outright left (see results_in_place.hpp); in
// byte order. A run stops on the first of them before it deletes anything.
std::vector<std::string> user_files_a_run_deletes();

// The folders of the working directory whose names begin with "spect": the
// model's result commands ("cp spect* mspect", "mv spect* ...") would take
// one for a result file beside the real one. In byte order; a run stops on
// the first of them before it deletes anything.
std::vector<std::string> folders_taken_for_results();

// The files of archive form that the clearing commands remove, in byte
// order: archives of earlier runs, or files of the user's under such a name.
std::vector<std::string> archives_a_run_deletes();

}  // namespace voxa::check
