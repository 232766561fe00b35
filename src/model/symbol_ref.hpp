#pragma once
// The one definition of a symbol reference in a model template: a "$" in
// columns 1 to 76 of a line, before any "#" of that line, followed by the
// four characters of the symbol.
#include <string_view>

namespace voxa {

// Column (1-based) of the next "$" that starts a reference at or after column
// `from` of the 80-character template line, or 0 when the scan of the line
// ends (a "#", or column 76 passed).
int next_symbol_ref(std::string_view line80, int from);

}  // namespace voxa
