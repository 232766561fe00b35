#pragma once
// File names that a run deletes or overwrites on its own: a measured file
// or a template must not carry one of them.
#include <string>
#include <string_view>
#include <vector>

#include "check/description.hpp"

namespace voxa::check {

// Whether a run deletes or overwrites a file of this name in the working
// directory: the prefixes of the archives ("s_", "t_", "u_") and of the
// model results ("spect"), and the run's working files.
bool reserved_name(std::string_view name);

// The first measured file or template of the description with a reserved
// name, or nullptr.
const NamedFile* first_reserved(const std::vector<NamedFile>& files);

// The files of the working directory that a run would delete although they
// are not archives that a run of this description leaves behind, in name
// order.
std::vector<std::string> files_a_run_deletes(const Description& d);

}  // namespace voxa::check
