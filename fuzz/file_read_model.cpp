// The model result reader on any "mspect": it fills exactly the N points of
// the template's column or ends the run with a message, and a normalised
// column has unit size.
//
// Input: the result-column code (-3 to 4), the normalisation flag, N (0 to
// 2000), the energy step, a flag byte, and the text of "mspect".
#include <cmath>
#include <vector>

#include "harness.hpp"
#include "model/file_read_model.hpp"
#include "targets.hpp"

namespace voxa::fuzz {

int fuzz_file_read_model(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const std::int32_t mskip = std::int32_t(in.u8() % 8) - 3;
  const std::int32_t inorm = in.u8() & 1;
  const std::int32_t n = std::int32_t((in.u8() | (in.u8() << 8)) % 2001);
  const double de = (in.u8() & 1) ? in.f64() : std::fabs(in.nice());
  const std::uint8_t flags = in.u8();
  const std::string_view text = in.rest();

  Session session;
  if (!(flags & 1)) put_file("mspect", text);
  std::vector<double> y(std::size_t(n), -7.0);  // exactly N: a write past it is a heap overflow
  double rms = -1;
  const int status = guarded([&] { file_read_model(y.data(), n, de, mskip, rms, inorm); });
  if (status >= 0) return 0;

  check(!(flags & 1), "a result read from a missing mspect");
  double sum = 0;
  bool finite = true;
  for (double v : y) {
    sum += v * v;
    finite = finite && std::isfinite(v);
  }
  if (inorm && finite && de > 0 && std::isfinite(rms) && rms > 0 && std::isfinite(sum * de)) {
    check(std::fabs(std::sqrt(sum * de) - 1) < 1e-6, "normalised column has unit size");
  }
  return 0;
}

}  // namespace voxa::fuzz

#ifdef VOXA_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return voxa::fuzz::fuzz_file_read_model(data, size);
}
#endif
