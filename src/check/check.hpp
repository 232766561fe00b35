#pragma once
// `voxa --check`: examines the fit description of the working directory,
// its measured files and templates as a run would read them, and reports
// what would stop a run or make it fit something else than was meant.
// Runs nothing, deletes nothing, writes no file.
#include <string>
#include <vector>

#include "check/findings.hpp"

namespace voxa::check {

// The findings for the working directory, and for the names asked for
// profile intervals (voxa --report --profile=SYMB,...).
// `model`: the program named with --model (empty: none).
Findings check_directory(const std::vector<std::string>& profile = {},
                         const std::string& model = {});

// Prints the findings and the summary on standard output; returns the exit
// status: 1 when there is an error, else 0.
int run_check(const std::vector<std::string>& profile = {}, const std::string& model = {});

}  // namespace voxa::check
