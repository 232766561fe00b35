// The mark of a fit with a store of model results, and what a killed one left.
#include "run/resume_mark.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace voxa {

namespace {

constexpr const char* kMark = ".voxa_store_run";

}  // namespace

ResumeMark::ResumeMark() {
  struct stat st {};
  if (::lstat(kMark, &st) == 0 && S_ISREG(st.st_mode)) {
    std::vector<std::string> left;
    if (DIR* d = ::opendir(".")) {
      while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        struct stat f {};
        // as "rm spect*" would: never a folder
        if (name.starts_with("spect") && ::lstat(e->d_name, &f) == 0 && !S_ISDIR(f.st_mode)) {
          left.emplace_back(name);
        }
      }
      ::closedir(d);
    }
    for (const std::string& name : left) ::unlink(name.c_str());
  }
  // Where the mark cannot be made, a killed run's leftovers are the user's
  // to remove, as without a store.
  const int fd = ::open(kMark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

ResumeMark::~ResumeMark() { ::unlink(kMark); }

}  // namespace voxa
