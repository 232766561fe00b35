#pragma once
// Hands command lines to the system shell, and quotes the words that
// carry file names from the fit description into them.
#include <sys/types.h>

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

// Waits for the command led by `pid` (the leader of its own process group):
// an interrupt is passed on to the group and stops the run; after `seconds`
// (0: no limit) the group is ended and false returned. Sets `status` to
// what waitpid gave for it. Usable by any runner that starts commands in
// process groups of their own.
bool wait_command(pid_t pid, int& status, double seconds);

// The word as the shell must see it: unchanged (trailing blanks included)
// when every character of it before its trailing blanks is a letter, a
// digit or one of _ @ % + = : , . / -; otherwise that text in single quotes,
// each ' inside written as '\''. A word beginning with "-" gets "./" in
// front, so that no command takes a file name for an option.
std::string shell_word(std::string_view word);

// The pieces of running one command, for any runner of commands:

// Starts "sh -c command" in a session (and so a process group) of its own,
// without a terminal: standard input from /dev/null, no terminal to read
// or to be stopped by (a group whose parent is in another session is not
// stopped for the terminal at all, so no command leaves voxa waiting on a
// stopped child). The signals of command_default_signals() get their
// default action. Returns the shell's process id, or 0 when it could not
// be started.
pid_t start_command(const std::string& command);

// Ends a started command and everything it started: sends `signo` to its
// process group, reaps the shell, and sends SIGKILL to whatever is left in
// the group after a grace period of two seconds.
void end_command(pid_t pid, int signo);

}  // namespace voxa
