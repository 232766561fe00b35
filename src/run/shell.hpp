#pragma once
// Hands command lines to the system shell.
#include <string_view>

namespace voxa {

// Flushes all output, then runs the command through the shell. The command
// text is passed exactly as given (trailing blanks included). Its exit status
// is not examined.
void shell(std::string_view command);

}  // namespace voxa
