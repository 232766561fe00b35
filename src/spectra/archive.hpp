#pragma once
// Names of the archived model results.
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

}  // namespace voxa
