#pragma once
// The keeper: a small process beside voxa that ends the process groups of
// the commands still running when voxa dies without ending them itself
// (SIGKILL, a crash). Voxa lists each group as the command starts and
// strikes it as it ends, in memory shared with the keeper; when the pipe
// between them closes with groups still listed -- voxa is gone, whatever
// ended it -- the keeper sends them SIGTERM (and
// SIGCONT), gives them the grace period, sends SIGKILL to what is left and
// ends. It needs nothing of voxa alive: the closing of the pipe by the
// system is the signal.
#include <sys/types.h>

namespace voxa::keeper {

// The group of a command that has started; the keeper is started on the
// first call. Nothing happens if it cannot be started (the command runs
// as it would without it).
void watch(pid_t group);
// The group of a command that is over.
void unwatch(pid_t group);

}  // namespace voxa::keeper
