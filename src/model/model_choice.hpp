#pragma once
// The model program named with --model: found, checked, and put where the
// shell finds it under the name it always runs, "kelvor", so that the
// command lines, the model input and every file stay those of a model
// program found on PATH.
#include <string>

namespace voxa {

// The file that --model PATH names: a path with a slash from the fit
// directory (made absolute), a bare name as the shell finds it on PATH.
// Empty, with `error` saying why, when it is no executable file.
std::string find_model_program(const std::string& named, std::string& error);

// A private folder, first on PATH for as long as the object lives, holding
// a link "kelvor" to the model program. The folder goes when the object
// does; PATH is restored.
class ModelOnPath {
 public:
  // False, with `error` saying why, when the folder cannot be made.
  bool place(const std::string& program, std::string& error);
  ModelOnPath() = default;
  ModelOnPath(const ModelOnPath&) = delete;
  ModelOnPath& operator=(const ModelOnPath&) = delete;
  ~ModelOnPath();

 private:
  std::string folder_;
  std::string old_path_;
  bool had_path_ = false;
};

}  // namespace voxa
