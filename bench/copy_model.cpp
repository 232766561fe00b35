// A model program that computes nothing: it copies the prepared result
// "prepared_result" of the working directory to "spect_out" and counts its
// runs in "model_runs" (one byte per run). With it, a fit's time is the
// fitting program's own and the shell's, which is what fit_cost measures.
#include <fcntl.h>
#include <unistd.h>

int main() {
  const int in = ::open("prepared_result", O_RDONLY);
  if (in < 0) return 1;
  const int out = ::open("spect_out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  static char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w <= 0) return 1;
      done += w;
    }
  }
  ::close(out);
  ::close(in);
  const int count = ::open("model_runs", O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (count >= 0) {
    (void)!::write(count, "x", 1);
    ::close(count);
  }
  return 0;
}
