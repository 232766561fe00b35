/*
 * Builds the EPS text of one graph from top to bottom. make_graph first derives a Mapping from the
 * data, which turns energies and intensities into page points, and the drawing helpers then append
 * PostScript lines to a shared Eps buffer. Axes and legend come first, then the clipped curves and
 * dots, and last the frame and trailer. The helpers write the short operators that prolog defines,
 * so prolog must run before them, and the order of the calls is also the order of painting.
 */
#include "graph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "axis.hpp"

namespace plt {

namespace {

// Frame of the plot area, in points; the whole graph lies within the
// bounding box 70 6 500 360. A sheet writes its panel label at (245, 300).
constexpr double kX0 = 120, kX1 = 490, kY0 = 62, kY1 = 290;
constexpr std::size_t kMaxLine = 78;
// PostScript interpreters may limit the points in one path, so curve strokes a long line in
// pieces.
constexpr std::size_t kMaxPathPoints = 400;  // points per stroked path

// Shortens page coordinates: 12.50 becomes "12.5" and 100.00 becomes "100". The decimal point that
// the format always writes stops the stripping before the whole digits. A tiny negative such as
// -0.001 ends as "-0" and is turned into "0".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// A PostScript string literal.
std::string ps_string(std::string_view text) {
  std::string s = "(";
  for (char c : text) {
    // Brackets and backslashes would otherwise end or alter the literal. Bytes outside printable
    // ASCII become "?", one for each byte of a multi-byte character.
    if (c == '(' || c == ')' || c == '\\') s += '\\';
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s + ")";
}

class Eps {
 public:
  void line(const std::string& l) { text_ += l + "\n"; }
  // Words joined into lines of at most kMaxLine characters.
  void words(const std::vector<std::string>& ws) {
    std::string cur;
    for (const std::string& w : ws) {
      // The 1 is the joining blank. Breaks fall only between words, which PostScript reads just
      // like blanks.
      if (!cur.empty() && cur.size() + 1 + w.size() > kMaxLine) {
        line(cur);
        cur.clear();
      }
      if (!cur.empty()) cur += ' ';
      cur += w;
    }
    if (!cur.empty()) line(cur);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Linear maps from data to page points. They divide by the axis range, which make_axis keeps above
// zero by widening a single value.
struct Mapping {
  Axis x, y;
  double px(double v) const { return kX0 + (v - x.lo) / (x.hi - x.lo) * (kX1 - kX0); }
  double py(double v) const { return kY0 + (v - y.lo) / (y.hi - y.lo) * (kY1 - kY0); }
};

void prolog(Eps& e) {
  e.line("%!PS-Adobe-3.0 EPSF-3.0");
  e.line("%%Creator: plt_kelvor");
  e.line("%%BoundingBox: 70 6 500 360");
  e.line("%%Title: fitted spectrum");
  e.line("%%EndComments");
  e.line("%%BeginProlog");
  e.line("/nsave 0 def");
  // grestore does not undo changes to dictionary entries, so nsave survives it and has to be
  // counted down by hand in gr.
  e.line("/gs { gsave /nsave nsave 1 add def } bind def");
  e.line("/gr { nsave 0 gt { grestore /nsave nsave 1 sub def } if } bind def");
  e.line("/m { moveto } bind def");
  e.line("/l { lineto } bind def");
  e.line("/sc { setrgbcolor } bind def");
  e.line("/st { stroke } bind def");
  // Expects x and y on the stack already, which is why dots writes just two numbers and "dt".
  e.line("/dt { newpath 0.9 0 360 arc fill } bind def");
  e.line("/cs { dup stringwidth pop 2 div neg 0 rmoveto show } bind def");
  e.line("/rs { dup stringwidth pop neg 0 rmoveto show } bind def");
  e.line("/Helvetica findfont 10 scalefont setfont");
  e.line("%%EndProlog");
  // Opens the save that the "gr" after "closepath st" closes at the end of the body.
  e.line(" gs");
}

void setup(Eps& e) {
  e.line("1 setlinejoin 1 setlinecap");
  e.line("0 0 0 sc 0.7 setlinewidth [] 0 setdash");
}

void axes(Eps& e, const Mapping& mp) {
  e.line("% axes");
  for (double t : mp.x.ticks) {
    const std::string x = num(mp.px(t));
    // Draws each tick twice, 5 points inwards from the bottom and from the top of the frame.
    e.line(x + " " + num(kY0) + " m " + x + " " + num(kY0 + 5) + " l " + x + " " + num(kY1) +
           " m " + x + " " + num(kY1 - 5) + " l st");
    e.line(x + " " + num(kY0 - 13) + " m " + ps_string(mp.x.label(t)) + " cs");
  }
  for (double t : mp.y.ticks) {
    const std::string y = num(mp.py(t));
    e.line(num(kX0) + " " + y + " m " + num(kX0 + 5) + " " + y + " l " + num(kX1) + " " + y +
           " m " + num(kX1 - 5) + " " + y + " l st");
    // Lowered by 3.5 points so that the 10 point digits stand roughly centred on the tick.
    e.line(num(kX0 - 4) + " " + num(mp.py(t) - 3.5) + " m " + ps_string(mp.y.label(t)) + " rs");
  }
  e.line(num((kX0 + kX1) / 2) + " 22 m " + ps_string("Energy (eV)") + " cs");
  // The save and restore keep the shifted and rotated coordinates from reaching whatever is drawn
  // next.
  e.line("gs 80 " + num((kY0 + kY1) / 2) + " translate 90 rotate 0 0 m " +
         ps_string("Intensity (normalised)") + " cs gr");
}

void legend(Eps& e, const std::string& title) {
  e.line("% legend");
  e.line(num(kX0) + " 300 m " + ps_string(title) + " show");
  e.line("0 0 0 sc 140 336 dt 150 336 dt 160 336 dt 170 336 m (measured) show");
  e.line("1 0 0 sc 1.2 setlinewidth 250 339 m 285 339 l st");
  e.line("0 0 0 sc 290 336 m (fit) show");
  e.line("0 0.5 0 sc 0.9 setlinewidth [4 2] 0 setdash 340 339 m 375 339 l st");
  e.line("[] 0 setdash 0 0 0 sc 380 336 m (difference) show");
}

// A polyline through the finite points; a gap in the data breaks it.
void curve(Eps& e, const Mapping& mp, const std::vector<double>& xs,
           const std::vector<double>& ys) {
  std::vector<std::string> ws;
  // Points in the open path; 0 means that none is open and the next finite point starts one with
  // "m".
  std::size_t in_path = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(ys[i])) {
      if (in_path > 0) ws.push_back("st");
      in_path = 0;
      continue;
    }
    const bool start = in_path == 0 || in_path >= kMaxPathPoints;
    if (start && in_path > 0) {
      // Continue from the last point in a new path.
      ws.push_back("st");
      // Repeating the previous point leaves no gap between pieces: after 400 points the path is
      // stroked, the 400th is set again with "m", and the 401st is joined to it with "l". That
      // point is finite, since a gap would have reset in_path to 0.
      ws.push_back(num(mp.px(xs[i - 1])));
      ws.push_back(num(mp.py(ys[i - 1])));
      ws.push_back("m");
      in_path = 1;
    }
    ws.push_back(num(mp.px(xs[i])));
    ws.push_back(num(mp.py(ys[i])));
    ws.push_back(in_path == 0 ? "m" : "l");
    ++in_path;
  }
  if (in_path > 0) ws.push_back("st");
  e.words(ws);
}

void dots(Eps& e, const Mapping& mp, const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<std::string> ws;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(ys[i])) continue;
    ws.push_back(num(mp.px(xs[i])));
    ws.push_back(num(mp.py(ys[i])));
    ws.push_back("dt");
  }
  e.words(ws);
}

Mapping mapping(const Spectrum& sp) {
  // Reversed infinities mean no value yet. If no finite value is found they stay reversed, and
  // make_axis falls back to 0 to 1.
  double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  for (std::size_t i = 0; i < sp.energy.size(); ++i) {
    xmin = std::min(xmin, sp.energy[i]);
    xmax = std::max(xmax, sp.energy[i]);
    // All three series share one intensity axis, so the difference is drawn to the same scale as
    // the fit.
    for (double v : {sp.fit[i], sp.diff[i], sp.measured[i]}) {
      if (!std::isfinite(v)) continue;
      ymin = std::min(ymin, v);
      ymax = std::max(ymax, v);
    }
  }
  // Energies get no padding, so the curves reach the sides of the frame; intensities get 5 percent
  // above and below.
  return Mapping{make_axis(xmin, xmax, 6, 0.0), make_axis(ymin, ymax, 5, 0.05)};
}

}  // namespace

std::string make_graph(const Spectrum& sp, const std::string& title) {
  Eps e;
  prolog(e);
  setup(e);
  const Mapping mp = mapping(sp);
  axes(e, mp);
  legend(e, title);

  e.line("% curves, clipped to the frame");
  // The clip lasts until the matching "gr", so the frame drawn after it keeps its full line width.
  e.line("gs newpath " + num(kX0) + " " + num(kY0) + " m " + num(kX1) + " " + num(kY0) + " l " +
         num(kX1) + " " + num(kY1) + " l " + num(kX0) + " " + num(kY1) + " l closepath clip");
  // The zero line is drawn only when zero lies strictly inside the axis, not on the frame.
  if (mp.y.lo < 0 && mp.y.hi > 0) {
    const std::string y0 = num(mp.py(0));
    e.line("0.5 0.5 0.5 sc 0.4 setlinewidth [1 2] 0 setdash " + num(kX0) + " " + y0 + " m " +
           num(kX1) + " " + y0 + " l st");
  }
  e.line("% difference");
  e.line("0 0.5 0 sc 0.9 setlinewidth [4 2] 0 setdash");
  curve(e, mp, sp.energy, sp.diff);
  e.line("% fit");
  e.line("[] 0 setdash 1 0 0 sc 1.2 setlinewidth");
  curve(e, mp, sp.energy, sp.fit);
  e.line("% measured, over the fit");
  e.line("0 0 0 sc");
  dots(e, mp, sp.energy, sp.measured);
  e.line("gr");
  // This is the middle of the frame: (120 + 490) / 2 = 305 and (62 + 290) / 2 = 176.
  if (sp.energy.empty()) e.line("305 176 m (no data) cs");

  e.line("% frame");
  e.line("0 0 0 sc 0.8 setlinewidth [] 0 setdash");
  e.line(num(kX0) + " " + num(kY0) + " m " + num(kX1) + " " + num(kY0) + " l " + num(kX1) + " " +
         num(kY1) + " l " + num(kX0) + " " + num(kY1) + " l");
  e.line("closepath st gr");

  // The count is read once, before the loop starts, so it does not shrink as each gr lowers nsave.
  // For a graph printed alone it is 0 and nothing is repeated.
  e.line("nsave {gr} repeat");
  e.line("showpage");
  e.line("%%Trailer");
  e.line("%%EOF");
  return e.text();
}

}  // namespace plt
