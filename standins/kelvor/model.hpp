#pragma once
// The stand-in model program's language and spectrum: statements read from
// "INPUT", the spectrum they describe on the requested energy mesh.
#include <string>
#include <string_view>
#include <vector>

namespace kelvor {

// One spectral feature: a Lorentzian line or an arctangent edge.
struct Feature {
  bool edge = false;
  double e0 = 0, height = 0, width = 0, dichro = 0;
};

struct Model {
  std::vector<Feature> features;
  double level = 0, slope = 0;  // background: level + slope*(E - emin)
  double shift = 0;             // added to every feature position
  double scale = 1;             // multiplies the whole spectrum
  bool have_emin = false, have_emax = false, have_numpts = false;
  double emin = 0, emax = 0;
  long numpts = 0;
  bool analyze = false;  // GSanalyze: list the features in the log
  long qnprint = 0;      // QNprint n: list the first n points in the log
};

// Reads one statement into the model. Returns an empty text on success,
// otherwise what is wrong with the line.
std::string parse_line(std::string_view line, Model& m);

// Checks that the mesh was given and is usable; empty text when it is.
std::string check_mesh(const Model& m);

// One mesh point: the energy and the five intensity columns.
struct Point {
  double e;
  double col[5];  // polarisation 1, polarisation 2, 1 - 2, 1 + 2, (1 + 2)/2
};

// The spectrum on the mesh, numpts points from emin to emax.
std::vector<Point> compute(const Model& m);

}  // namespace kelvor
