#pragma once
// The PostScript summary sheet of the fitted spectra.
namespace voxa {

// Draws the sheet, its panels labelled with the spectrum entries of
// "input_voxa" as the file stands now, or, when it has gone since (moved
// away during the fit), as it stood when last read.
void mk_plots();

// Reads those labels at the start of the run, so that the sheet has them
// whatever becomes of the file before it is first drawn.
void read_plot_labels();

}  // namespace voxa
