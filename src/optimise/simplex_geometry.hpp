#pragma once
// The points of the downhill simplex: the vertices of a new simplex, the
// centroid of all vertices but the worst, and the reflection, expansion,
// contraction and shrink made from it. The search takes its steps with
// these and names its coming points to the look-ahead with the same ones,
// so that a hinted point is bit for bit the point later evaluated: each is
// written with its products and sums in one fixed order.
#include <cstddef>
#include <cstdint>
#include <span>

namespace voxa::optimise::geometry {

// Distance of a new vertex from the centre of a new simplex along its axis.
inline constexpr double kStartStep = 0.2;

// Vertex i (2 to ndim + 1) of a new simplex around c: c moved by kStartStep
// along coordinate i - 1.
inline void start_vertex(std::span<const double> c, std::int32_t i, std::span<double> out) {
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = c[k];
  out[std::size_t(i - 2)] += kStartStep;
}

// The centroid of the vertices 1 to nv other than `worst`, vertex(i) giving
// the coordinates of vertex i: per coordinate the sum in vertex order from
// zero, divided by the number of coordinates.
template <class Vertex>
void centroid(Vertex&& vertex, std::int32_t nv, std::int32_t worst, std::span<double> out) {
  const std::int32_t n = std::int32_t(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    double sum = 0;
    for (std::int32_t i = 1; i <= nv; ++i)
      if (i != worst) sum += vertex(i)[k];
    out[k] = sum / n;
  }
}

// The worst vertex mirrored through the centroid.
inline void reflect(std::span<const double> centre, std::span<const double> worst,
                    std::span<double> out) {
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = 2.0 * centre[k] - worst[k];
}

// Twice as far from the centroid as the reflection.
inline void expand(std::span<const double> centre, std::span<const double> reflected,
                   std::span<double> out) {
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = 2.0 * reflected[k] - centre[k];
}

// Halfway from the centroid to a point (the worst vertex, or the reflection
// that has replaced it).
inline void contract(std::span<const double> centre, std::span<const double> from,
                     std::span<double> out) {
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = 0.5 * centre[k] + 0.5 * from[k];
}

// A vertex moved halfway towards the best one; out may be the vertex itself.
inline void shrink(std::span<const double> best, std::span<const double> vertex,
                   std::span<double> out) {
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = 0.5 * (best[k] + vertex[k]);
}

}  // namespace voxa::optimise::geometry
