#pragma once
// The PostScript summary sheet of the fitted spectra.
namespace voxa {

void mk_plots();

}  // namespace voxa
