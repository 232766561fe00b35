// The model program named with --model, and the private folder that puts it
// first on PATH as "kelvor".
#include "model/model_choice.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/model_identity.hpp"

namespace voxa {

// Gives back an absolute path, or an empty string with the reason in `error`.
std::string find_model_program(const std::string& named, std::string& error) {
  std::string file = resolve_on_path(named);
  if (named.find('/') == std::string::npos && file.empty()) {
    error = "model program " + named + ": no executable file of that name on PATH";
    return {};
  }
  // The link that place() makes lies in another folder, and a relative target would be looked up
  // from there: "bin/m" named in /home/fit becomes "/home/fit/bin/m".
  if (!file.starts_with("/")) {
    std::vector<char> here(4096);
    if (::getcwd(here.data(), here.size()) == nullptr) {
      error = std::string("model program ") + named + ": " + std::strerror(errno);
      return {};
    }
    file = std::string(here.data()) + "/" + file;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    error = "model program " + named + ": " + std::strerror(errno);
    return {};
  }
  // Folders can pass the X_OK test too, so the file type is tested as well; stat has already
  // followed links.
  if (!S_ISREG(st.st_mode) || ::access(file.c_str(), X_OK) != 0) {
    error = "model program " + named + ": not an executable file";
    return {};
  }
  return file;
}

bool ModelOnPath::place(const std::string& program, std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/voxa-model-XXXXXX";
  // mkdtemp writes the name it chose over the X's, so `pattern` then holds the real folder.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "model program: cannot make a folder for it: " + std::string(std::strerror(errno));
    return false;
  }
  folder_ = pattern;
  if (::symlink(program.c_str(), (folder_ + "/kelvor").c_str()) != 0) {
    error = "model program: cannot link it: " + std::string(std::strerror(errno));
    return false;
  }
  const char* path = std::getenv("PATH");
  had_path_ = path != nullptr;
  // Copied before setenv below, which may invalidate the string getenv returned.
  if (had_path_) old_path_ = path;
  // Without PATH the shell looks in the system's folders: they stay after ours.
  std::string rest = old_path_;
  if (!had_path_) {
    // The size confstr returns counts the closing null, which pop_back drops; 0 means there is no
    // value.
    rest.assign(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (!rest.empty()) {
      ::confstr(_CS_PATH, rest.data(), rest.size());
      rest.pop_back();
    }
  }
  ::setenv("PATH", (folder_ + ":" + rest).c_str(), 1);
  return true;
}

// An empty `folder_` means PATH was never changed. The link goes before the folder, since rmdir
// removes only an empty one.
ModelOnPath::~ModelOnPath() {
  if (folder_.empty()) return;
  if (had_path_) {
    ::setenv("PATH", old_path_.c_str(), 1);
  } else {
    ::unsetenv("PATH");
  }
  ::unlink((folder_ + "/kelvor").c_str());
  ::rmdir(folder_.c_str());
}

}  // namespace voxa
