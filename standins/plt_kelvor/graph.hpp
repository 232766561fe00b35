#pragma once
// The graph of one fitted spectrum as Encapsulated PostScript.
//
// The file is built so that a summary sheet can splice several graphs into
// one page of panels:
//   - line 1 is the EPS header and line 3 the bounding box;
//   - the prolog defines the abbreviations gs, gr, m, sc and st (and a few
//     more), selects the font and ends with the first line beginning " gs";
//   - two set-up lines follow (line style only, no drawing);
//   - the body draws the graph and ends with the first line beginning
//     "closepath st", which closes the frame and undoes the " gs" of the
//     prolog;
//   - the trailer lines are at most 22 characters long.
// gs and gr keep count of the open saves, and the trailer restores all that
// are still open, so the page is balanced however many saves a sheet opened
// around its panels. Every line is shorter than 80 characters.
#include <string>

#include "pspect.hpp"

namespace plt {

// The EPS text of the graph of `sp`, titled `title`.
std::string make_graph(const Spectrum& sp, const std::string& title);

}  // namespace plt
