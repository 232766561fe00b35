#pragma once
// Arrays indexed the way the fit tables are described: from 1 (or from a
// given lower bound, as the model array that starts at 1 - nmarg), stored
// contiguously, matrices column by column so that one vertex of the simplex
// or one template spectrum is a contiguous run of values.
#include <cassert>
#include <cstddef>
#include <vector>

namespace voxa {

template <class T>
class Vec {
 public:
  Vec() = default;
  explicit Vec(int n, const T& init = T{}) : lo_(1), v_(n > 0 ? std::size_t(n) : 0, init) {}
  Vec(int lo, int hi, const T& init) : lo_(lo), v_(hi >= lo ? std::size_t(hi - lo + 1) : 0, init) {}

  T& operator()(int i) {
    assert(i >= lo_ && std::size_t(i - lo_) < v_.size());
    return v_[std::size_t(i - lo_)];
  }
  const T& operator()(int i) const {
    assert(i >= lo_ && std::size_t(i - lo_) < v_.size());
    return v_[std::size_t(i - lo_)];
  }
  int lo() const { return lo_; }
  int hi() const { return lo_ + int(v_.size()) - 1; }
  int size() const { return int(v_.size()); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  int lo_ = 1;
  std::vector<T> v_;
};

template <class T>
class Mat {
 public:
  Mat() = default;
  // rows 1..nr, columns 1..nc
  Mat(int nr, int nc, const T& init = T{}) : Mat(1, nr, nc, init) {}
  // rows rlo..rhi, columns 1..nc
  Mat(int rlo, int rhi, int nc, const T& init)
      : rlo_(rlo),
        nr_(rhi >= rlo ? rhi - rlo + 1 : 0),
        nc_(nc > 0 ? nc : 0),
        v_(std::size_t(nr_) * std::size_t(nc_), init) {}

  T& operator()(int r, int c) {
    assert(r >= rlo_ && r - rlo_ < nr_ && c >= 1 && c <= nc_);
    return v_[std::size_t(c - 1) * std::size_t(nr_) + std::size_t(r - rlo_)];
  }
  const T& operator()(int r, int c) const {
    assert(r >= rlo_ && r - rlo_ < nr_ && c >= 1 && c <= nc_);
    return v_[std::size_t(c - 1) * std::size_t(nr_) + std::size_t(r - rlo_)];
  }
  // Pointer to the first element (row rlo) of column c.
  T* col(int c) { return v_.data() + std::size_t(c - 1) * std::size_t(nr_); }
  const T* col(int c) const { return v_.data() + std::size_t(c - 1) * std::size_t(nr_); }
  int rlo() const { return rlo_; }
  int rhi() const { return rlo_ + nr_ - 1; }
  int rows() const { return nr_; }
  int cols() const { return nc_; }

 private:
  int rlo_ = 1, nr_ = 0, nc_ = 0;
  std::vector<T> v_;
};

}  // namespace voxa
