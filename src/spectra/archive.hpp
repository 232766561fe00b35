#pragma once
// Names of the archived model results and the shell words that carry file
// names from the fit description into command lines.
#include <cstdint>
#include <string>
#include <string_view>

namespace voxa {

// Archive name: the prefix ("t_", "s_", "u_"), the spectrum number plus 10
// and the template number plus 10, then the 80-character template name with
// its trailing blanks. Each number takes two digits up to 99 and as many as
// it needs from 100 on, so names never collide.
std::string archive_name(std::string_view prefix, std::int32_t ispec, std::int32_t itmpl,
                         const std::string& tmpl);

// The word as the shell must see it: unchanged (trailing blanks included)
// when every character of it before its trailing blanks is a letter, a
// digit or one of _ @ % + = : , . / -; otherwise that text in single quotes,
// each ' inside written as '\''. A word beginning with "-" gets "./" in
// front, so that no command takes a file name for an option.
std::string shell_word(std::string_view word);

}  // namespace voxa
