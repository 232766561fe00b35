#pragma once
// Hands command lines to the system shell, and quotes the words that
// carry file names from the fit description into them.
#include <string>
#include <string_view>

namespace voxa {

// Flushes all output, then runs the command through the shell. The command
// text is passed exactly as given (trailing blanks included). Its exit status
// is not examined.
void shell(std::string_view command);

// The same for a command that may be given a time limit (a model run):
// when it takes longer than `seconds` (0: no limit), its whole process
// group is ended and false is returned.
bool shell_within(std::string_view command, double seconds);

// How a command given a time limit ended: within it or not, and the wait
// status of the shell when it did.
struct ShellEnd {
  bool finished = true;
  int status = 0;
};
// The same with the command's standard error going to the descriptor
// `err_fd` (voxa's own when negative).
ShellEnd shell_within(std::string_view command, double seconds, int err_fd);

// The word as the shell must see it: unchanged (trailing blanks included)
// when every character of it before its trailing blanks is a letter, a
// digit or one of _ @ % + = : , . / -; otherwise that text in single quotes,
// each ' inside written as '\''. A word beginning with "-" gets "./" in
// front, so that no command takes a file name for an option.
std::string shell_word(std::string_view word);

}  // namespace voxa
