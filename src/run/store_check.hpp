#pragma once
// voxa --store DIR --check: whether the store of model results can be read
// and written, and what it holds.
#include <string>

namespace voxa {

// Writes one line on the store in `dir` (relative to the current
// directory), and one more for each kind of entry that is not whole, to
// standard output; creates and changes nothing. The exit status: 0 when
// the store can be read, 1 when it cannot.
int check_store(const std::string& dir);

}  // namespace voxa
