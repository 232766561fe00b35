// voxa runs every command as /bin/sh -c "command" through posix_spawn. This
// test program defines posix_spawn itself, so voxa's calls come here: the
// command is recorded and the C library's posix_spawn then runs it.
#include "support/command_log.hpp"

#include <dlfcn.h>
#include <spawn.h>

#include <cstring>

namespace voxa_test {

namespace {

std::vector<std::string>* active = nullptr;

}  // namespace

CommandLog::CommandLog() { active = new std::vector<std::string>; }
CommandLog::~CommandLog() {
  delete active;
  active = nullptr;
}
const std::vector<std::string>& CommandLog::commands() const { return *active; }

}  // namespace voxa_test

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
  using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                        const posix_spawnattr_t*, char* const[], char* const[]);
  static const Spawn real = reinterpret_cast<Spawn>(::dlsym(RTLD_NEXT, "posix_spawn"));
  if (voxa_test::active != nullptr && argv[0] != nullptr && argv[1] != nullptr &&
      std::strcmp(argv[1], "-c") == 0 && argv[2] != nullptr) {
    voxa_test::active->push_back(argv[2]);
  }
  return real(pid, path, actions, attr, argv, envp);
}
