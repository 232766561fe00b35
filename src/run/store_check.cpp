// The check of a store of model results, entry by entry.
#include "run/store_check.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "model/result_store.hpp"

namespace voxa {

// Returns 1 only when inspect yields no store, printing the error text it was given. Damaged,
// failed, later-format and temporary entries each add a line when there are some, but the status
// stays 0.
int check_store(const std::string& dir) {
  std::string error;
  const std::optional<ResultStore> store = ResultStore::inspect(dir, error);
  if (!store) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  const StoreStats s = store->stats(true);
  // Adding a file to a folder takes both write and search permission on it. The answer only
  // changes the wording below: a store that is not writable still returns 0.
  const bool writable = ::access(dir.c_str(), W_OK | X_OK) == 0;
  std::printf("result store %s: readable%s, %lld whole entries of %llu bytes\n", dir.c_str(),
              writable ? " and writable" : ", not writable", static_cast<long long>(s.entries),
              static_cast<unsigned long long>(s.bytes));
  if (s.damaged > 0) {
    std::printf("result store %s: %lld damaged entries, ignored and made again when needed\n",
                dir.c_str(), static_cast<long long>(s.damaged));
  }
  // The status is in the form wait() gives, not a plain exit code, so the macros must take it
  // apart: on Linux 768 reads as "exit status 3" and 9 as "signal 9".
  for (const auto& [name, status] : s.failed) {
    // stored by an older voxa: a run that failed is no result to replay
    const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    std::printf(
        "result store %s: entry %s holds a failed model run (%s), ignored and made again when "
        "needed\n",
        dir.c_str(), name.c_str(), how.c_str());
  }
  if (s.future > 0) {
    std::printf("result store %s: %lld entries of a later format version, ignored\n", dir.c_str(),
                static_cast<long long>(s.future));
  }
  if (s.temporaries > 0) {
    std::printf(
        "result store %s: %lld temporary files, of entries being written or left by a crash\n",
        dir.c_str(), static_cast<long long>(s.temporaries));
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace voxa
