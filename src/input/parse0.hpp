#pragma once
// Reading the fit description "input_voxa".

namespace voxa {

// Reads "input_voxa" of the working directory into the fit parameter tables
// and the spectrum table, or stops the run with a message.
void parse0();

}  // namespace voxa
