// The fitting program's own cost per objective evaluation, the model program
// left out: a fit of two spectra runs against a model program that only
// copies a prepared result (copy_model), with one variable scanned over a
// grid (every grid point is an ordinary evaluation) and a second one free.
// Reported: evaluations per second, and voxa's own processor time (not its
// children's: the shell, the utilities, the model program) as a share of the
// fit's wall time.
//
//   fit_cost [points width scan_points]...   (default: 200 0 101  20000 0.05 41)
//
// Needs the voxa binary, copy_model and the stand-in plotter and viewer:
// their folders come from VOXA_BIN, VOXA_COPY_MODEL and VOXA_STANDINS. With
// FIT_COST_KEEP set, the fit's folder is kept (to profile voxa in it).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::string measured(int n, double de, double shift) {
  std::string s;
  char buf[96];
  for (int k = 0; k < n; ++k) {
    const double e = 700.0 + k * de, x = (e - 710.0 - shift) / 1.5;
    std::snprintf(buf, sizeof buf, "%.4f %.6e\n", e,
                  0.2 + 1.0 / (1.0 + x * x) + 0.3 * std::atan(x));
    s += buf;
  }
  return s;
}

// A result in the layout of the stand-in model program: the energy and five
// intensity columns, one line per model mesh point.
std::string result(int ntot, double emin, double de) {
  std::string s;
  char buf[160];
  for (int k = 0; k < ntot; ++k) {
    const double e = emin + k * de, x = (e - 710.0) / 1.2;
    const double p1 = 1.0 / (1.0 + x * x) + 0.5 + 0.3 * std::atan(x), p2 = 0.8 * p1;
    std::snprintf(buf, sizeof buf, "%.4f %.17g %.17g %.17g %.17g %.17g\n", e, p1, p2, p1 - p2,
                  p1 + p2, 0.5 * (p1 + p2));
    s += buf;
  }
  return s;
}

struct Usage {
  double wall = 0, self = 0, children = 0;
  int status = -1;
};

// Runs voxa in `dir`; its own processor time is read from /proc while it
// is a zombie, before it is reaped, so that its children's time is apart.
Usage run_voxa(const fs::path& dir, const std::string& path) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int out = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setenv("PATH", path.c_str(), 1);
    ::execl(VOXA_BIN, "voxa", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  siginfo_t info{};
  ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
  Usage u;
  u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(st, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
  const double tick = double(::sysconf(_SC_CLK_TCK));
  // fields after the name: state is 0, utime 11, stime 12, cutime 13, cstime 14
  u.self = (std::stod(f[11]) + std::stod(f[12])) / tick;
  u.children = (std::stod(f[13]) + std::stod(f[14])) / tick;
  // The times above are counted in clock ticks (10 ms): over a short fit
  // that is a coarse figure. The scheduler's own count of the time voxa ran
  // is kept in nanoseconds; it is used where the system has it.
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ran_ns = 0;
  if (sched >> ran_ns && ran_ns > 0) u.self = ran_ns * 1e-9;
  int status = 0;
  ::waitpid(pid, &status, 0);
  u.status = status;
  return u;
}

void one_case(int points, double width, int scan_points) {
  const fs::path dir = fs::temp_directory_path() / ("voxa_fit_cost_" + std::to_string(::getpid()) +
                                                    "_" + std::to_string(points));
  fs::remove_all(dir);
  fs::create_directories(dir / "model");
  fs::copy_file(VOXA_COPY_MODEL, dir / "model" / "kelvor");

  const double de = 20.0 / points;
  const int nmarg = width > 0 ? int(5.0 * width / de + 1.0) : 0;
  char line[256];
  std::string input;
  std::snprintf(line, sizeof line, "spectrum 2  %g  1.0  XASR  exp1.dat\nmodel  1.0  t1.inp\n",
                width);
  input += line;
  std::snprintf(line, sizeof line, "spectrum 2  %g  0.0  XMCD  exp2.dat\nmodel  1.0  t2.inp\n",
                width);
  input += line;
  std::snprintf(line, sizeof line, "variable W1   -%d  0.5  0.1  3.0  4.0\n", scan_points - 1);
  input += line;
  input += "variable H1   1.0  0.5  0.1  2.0  3.0\nconstant E0   710.0\n";
  spit(dir / "input_voxa", input);
  spit(dir / "exp1.dat", measured(points, de, 0.1));
  spit(dir / "exp2.dat", measured(points, de, -0.1));
  spit(dir / "t1.inp", "# line and edge\npeak $E0  $H1  $W1 \nedge $E0  $H1  $W1 \n");
  spit(dir / "t2.inp", "peak $E0  $H1  $W1 \n");
  spit(dir / "prepared_result", result(points + 2 * nmarg, 700.0 - nmarg * de, de));

  const std::string path = (dir / "model").string() + ":" VOXA_STANDINS ":" + std::getenv("PATH");
  const Usage u = run_voxa(dir, path);
  const auto runs = fs::exists(dir / "model_runs") ? fs::file_size(dir / "model_runs") : 0;
  const double evals = double(runs) / 2;  // two spectra, one template each
  std::printf(
      "%6d points, width %-5g nmarg %4d: %4.0f evaluations in %6.2f s = %6.1f evaluations/s; "
      "voxa's own CPU %6.3f s = %5.1f%% of wall (%.2f ms per evaluation); children CPU %.2f s\n",
      points, width, nmarg, evals, u.wall, evals / u.wall, u.self, 100.0 * u.self / u.wall,
      1000.0 * u.self / evals, u.children);
  if (!WIFEXITED(u.status) || WEXITSTATUS(u.status) != 0) {
    std::printf("  voxa ended with status %d; see %s/console.txt\n", u.status, dir.c_str());
    return;
  }
  if (std::getenv("FIT_COST_KEEP")) {
    std::printf("  kept %s (PATH=%s)\n", dir.c_str(), path.c_str());
    return;
  }
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (argc - 1) % 3 == 0) {
    for (int i = 1; i + 2 < argc; i += 3)
      one_case(std::atoi(argv[i]), std::atof(argv[i + 1]), std::atoi(argv[i + 2]));
    return 0;
  }
  one_case(200, 0.0, 101);
  one_case(20000, 0.05, 41);
  return 0;
}
