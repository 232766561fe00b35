#pragma once
namespace voxa {
// One run in the working directory; always ends by a stop.
[[noreturn]] void run_voxa();
}  // namespace voxa
