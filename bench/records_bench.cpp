// Throughput of the record engine on the heavy jobs of a fit: writing a
// fitted spectrum ("(f10.3,1p,9e14.3)", four values a line; statement by
// statement and as the fit writes it, through a RealRecord into one text
// per spectrum of 20,000 lines), reading measured spectra free-format (five
// numbers a line), and reading model results (the energy and five
// intensities written with all 17 digits, one line per mesh point; one
// column taken, as for the two spectra of fit_cost). Each job runs on
// 1,000,000 lines, a few times; the best time counts.
//
//   records_bench [lines] [write|read|model]   (all jobs when none is named)
#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "base/format.hpp"
#include "base/listread.hpp"
#include "model/file_read_model.hpp"

namespace rec = voxa::rec;
namespace fs = std::filesystem;

namespace {

using namespace voxa::format_literals;

// Processor time of this thread: the machine is shared, and time spent
// waiting for a core is not the engine's.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  }
};

double seconds_since(double t0) { return Clock::now() - t0; }

// Takes the statements and throws them away: the formatting alone.
struct Discard final : rec::Sink {
  std::size_t bytes = 0;
  void put(std::string_view r) override { bytes += r.size(); }
};

// Values of a spectrum line k: the energy and three intensities of varied
// magnitude and sign.
struct Line {
  double e, y, d, yexp;
};
Line line_values(long k, double e) {
  const double x = double(k % 1000) / 1000.0;
  return {e, 0.5 + 2.0 * x * (1.0 - x), (x - 0.5) * 1.0e-3, (1.0 + x) * 3.0e-5};
}

template <class SinkT>
double write_lines(SinkT& sink, long lines) {
  const auto t0 = Clock::now();
  double e = 100.0;
  for (long k = 0; k < lines; ++k) {
    const Line v = line_values(k, e);
    rec::write(sink, "(f10.3,1p,9e14.3)"_fmt, v.e, v.y, v.d, v.yexp);
    e += 0.05;
  }
  return seconds_since(t0);
}

// The lines as the fit writes its spectra: one RealRecord, each spectrum of
// 20,000 lines made in memory and handed over whole.
template <class SinkT>
double write_records(SinkT& sink, long lines) {
  static const rec::RealRecord record("(f10.3,1p,9e14.3)"_fmt, 4);
  constexpr long kSpectrum = 20000;
  std::string text;
  text.reserve(std::size_t(kSpectrum) * 53);
  const auto t0 = Clock::now();
  double e = 100.0;
  for (long k = 0; k < lines; ++k) {
    const Line v = line_values(k, e);
    const double items[] = {v.e, v.y, v.d, v.yexp};
    record.write(text, items);
    e += 0.05;
    if ((k + 1) % kSpectrum == 0 || k + 1 == lines) {
      sink.put(text);
      text.clear();
    }
  }
  return seconds_since(t0);
}

// A measured spectrum file of five columns, written once.
void make_data(const std::string& name, long lines) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) {
    std::perror(name.c_str());
    std::exit(1);
  }
  for (long k = 0; k < lines; ++k) {
    const double x = double(k % 977) / 977.0;
    std::fprintf(f, "%10.3f %13.5E %12.6f %.8g %d\n", 100.0 + 0.05 * double(k), (1.0 + x) * 1.5e-3,
                 x - 0.5, 1.0 / (1.0 + x), int(k % 100000));
  }
  std::fclose(f);
}

double read_lines(const std::string& name, long lines, double& check) {
  const auto t0 = Clock::now();
  auto f = rec::LineFile::open(name);
  if (!f) {
    std::fprintf(stderr, "cannot open %s\n", name.c_str());
    std::exit(1);
  }
  std::string_view line;
  double a = 0, b = 0, c = 0, d = 0, e = 0;
  long n = 0;
  while (f->next(line) == rec::Status::ok) {
    if (rec::read_list(line, a, b, c, d, e) != rec::Status::ok) {
      std::fprintf(stderr, "read failed on line %ld\n", n + 1);
      std::exit(1);
    }
    check += a + b + c + d + e;
    ++n;
  }
  if (n != lines) {
    std::fprintf(stderr, "read %ld lines of %ld\n", n, lines);
    std::exit(1);
  }
  return seconds_since(t0);
}

// A model result of `points` mesh points in the layout of the stand-in model
// program (as fit_cost prepares it), written once.
void make_result(const std::string& name, long points) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) {
    std::perror(name.c_str());
    std::exit(1);
  }
  const double de = 20.0 / double(points);
  for (long k = 0; k < points; ++k) {
    const double e = 700.0 + double(k) * de, x = (e - 710.0) / 1.2;
    const double p1 = 1.0 / (1.0 + x * x) + 0.5 + 0.3 * std::atan(x), p2 = 0.8 * p1;
    std::fprintf(f, "%.4f %.17g %.17g %.17g %.17g %.17g\n", e, p1, p2, p1 - p2, p1 + p2,
                 0.5 * (p1 + p2));
  }
  std::fclose(f);
}

// Reads the model result again and again, column codes 0 and 2 in turn (the
// intensity after the energy, and the one after two more), `lines` lines in
// all.
double read_results(const std::string& name, long points, long lines, double& check) {
  std::vector<double> y(static_cast<std::size_t>(points));
  const auto t0 = Clock::now();
  for (long done = 0, k = 0; done < lines; done += points, ++k) {
    double rms = 0;
    const auto r =
        voxa::read_model_result(name, y.data(), std::int32_t(points), 0.05, k % 2 ? 2 : 0, rms, 1);
    if (r != voxa::ModelRead::ok) {
      std::fprintf(stderr, "model result: %s\n", voxa::model_read_text(r));
      std::exit(1);
    }
    check += rms + y[std::size_t(points / 2)];
  }
  return seconds_since(t0);
}

void report(const char* what, long numbers, double secs, double target) {
  const double rate = double(numbers) / secs;
  std::printf("%-44s %8.3f s  %6.2f M numbers/s  (target %4.1f M/s: %s)\n", what, secs, rate / 1e6,
              target / 1e6, rate >= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string job = argc > 2 ? argv[2] : "";
  const bool do_write = job.empty() || job == "write", do_read = job.empty() || job == "read",
             do_model = job.empty() || job == "model";
  const int runs = 3;
  const fs::path dir = fs::temp_directory_path() / ("voxa_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out_name = (dir / "pspect").string();
  const std::string in_name = (dir / "spectrum.dat").string();
  const std::string result_name = (dir / "mspect").string();
  const long points = 20000;  // a model mesh of a fit of 20,000-point spectra

  double best_mem = 1e30, best_file = 1e30, best_record = 1e30, best_read = 1e30, best_model = 1e30,
         check = 0;
  Discard discard;
  for (int r = 0; do_write && r < runs; ++r) {
    best_mem = std::min(best_mem, write_lines(discard, lines));
    {
      rec::OutFile out(out_name);
      const auto t0 = Clock::now();
      write_lines(out, lines);
      out.close();
      best_file = std::min(best_file, seconds_since(t0));
    }
    Discard records;
    best_record = std::min(best_record, write_records(records, lines));
    if (records.bytes != discard.bytes / std::size_t(r + 1)) {
      std::fprintf(stderr, "a RealRecord wrote %zu bytes, the statements %zu\n", records.bytes,
                   discard.bytes / std::size_t(r + 1));
      std::exit(1);
    }
  }
  if (do_read) make_data(in_name, lines);
  for (int r = 0; do_read && r < runs; ++r)
    best_read = std::min(best_read, read_lines(in_name, lines, check));
  if (do_model) make_result(result_name, points);
  for (int r = 0; do_model && r < runs; ++r)
    best_model = std::min(best_model, read_results(result_name, points, lines, check));

  std::printf(
      "%ld lines, best of %d runs, processor time of one thread (%zu bytes written per run)\n",
      lines, runs, discard.bytes / std::size_t(runs));
  if (do_write) {
    report("write \"(f10.3,1p,9e14.3)\", 4 values a line", 4 * lines, best_mem, 5e6);
    report("  the same into a file", 4 * lines, best_file, 5e6);
    report("  the same through a RealRecord (memory)", 4 * lines, best_record, 5e6);
  }
  if (do_read) report("free-format read, 5 numbers a line (file)", 5 * lines, best_read, 10e6);
  if (do_model) {
    std::printf("%-44s %8.3f s  %6.1f ns a line\n", "model result, 1 of 6 numbers a line (file)",
                best_model, 1e9 * best_model / double(lines));
  }
  std::printf("(checksum %.6g)\n", check);
  fs::remove_all(dir);
  return 0;
}
