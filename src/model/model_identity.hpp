#pragma once
// The identity of the model program that a stored result belongs to: the
// file that "kelvor" names on PATH, and the digest of its bytes (a script's
// text, a program's binary).
#include <optional>
#include <string>
#include <string_view>

#include "base/sha256.hpp"

namespace voxa {

// The file that a command name resolves to as the shell would find it: a
// name with a slash as it is; otherwise the first executable regular file
// of that name in the folders of `path` (an empty folder is the current
// one). Empty when nothing is found.
std::string resolve_on_path(const std::string& command, std::string_view path);
// The same with PATH of the environment (the system's default path when
// PATH is unset).
std::string resolve_on_path(const std::string& command);
// The identity of a model program: the digest of the bytes of its file.
// nullopt when the file cannot be read.
std::optional<Digest> file_digest(const std::string& file);

}  // namespace voxa
