#pragma once
namespace voxa {
// One run in the working directory, with at most `jobs` model programs
// running at once; always ends by a stop.
[[noreturn]] void run_voxa(int jobs = 1);
}  // namespace voxa
