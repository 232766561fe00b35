#pragma once
// Who else writes a file: a program outside this voxa and the programs it
// started that holds the file open for writing (a log that another program
// appends to, "tee" writing the console to a file of the fit directory).
#include <sys/types.h>

namespace voxa {

// Whether a process that is neither voxa nor one of its descendants holds
// the file (device `dev`, inode `ino`) open for writing, as far as this
// system shows the processes of this user (/proc). False where it cannot
// tell: the change is then taken for a model program's.
bool held_open_for_writing_by_another_program(dev_t dev, ino_t ino);

}  // namespace voxa
