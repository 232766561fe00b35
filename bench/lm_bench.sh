#!/bin/sh
# The two minimisers side by side: the simplex (the default) and
# --method lm, each at --jobs 1 and --jobs 8, on three fits -- the demo
# (4 free variables, 2 spectra, a grid scan first), two lines in one
# spectrum (5 free variables) and one line seen in three spectra (3 free
# variables) -- against a model program that waits before it computes (a
# wrapper around the stand-in, as a slow real model would). Reports per fit
# and run the final value (the best-result log's yfun), the model programs
# started and the wall time, and per fit the ratios the method is judged
# by. A benchmark, not a test: report the machine's load with it.
#
#   bench/lm_bench.sh [build directory] [seconds per model run] [fits ...]
#   (defaults: build 0.15 demo lines spectra3; METHODS="lm" in the
#   environment runs one method alone, without the ratios)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
delay=${2:-0.15}
[ $# -ge 2 ] && shift 2 || shift $#
fits=${*:-demo lines spectra3}
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_lm_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat > "$work/bin/kelvor" <<WRAPPER
#!/bin/sh
echo started >> "\$VOXA_BENCH_RUNS"
sleep $delay
exec "$build/standins/kelvor"
WRAPPER
chmod +x "$work/bin/kelvor"

# measured spectra of Lorentz lines with a small ripple: $1 file, $2 first
# energy, $3 second line's height (0: none), $4 ripple phase
measured() {
  awk -v e0="$2" -v h2="$3" -v ph="$4" 'BEGIN {
    for (j = 0; j < 41; ++j) {
      e = e0 + 0.5 * j
      y = 0.1 + 1.0 / (1 + ((e - 705.2) / 1.1) ^ 2) + h2 / (1 + ((e - 708.1) / 0.9) ^ 2)
      printf "%.3f %.6f\n", e, y * (1 + 0.01 * sin(7.3 * j + ph))
    }
  }' > "$1"
}

# the fit $1 in folder $2
make_fit() {
  mkdir -p "$2"
  case $1 in
    demo)
      cp "$here/../examples/demo"/input_voxa "$here/../examples/demo"/*.tmpl \
         "$here/../examples/demo"/*.dat "$2" ;;
    lines)
      printf '# main line\npeak $E1  $H1  $W1 \n' > "$2/t1.inp"
      printf '# second line\npeak $E2  $H2  $W2 \nbackground 0.05\n' > "$2/t2.inp"
      measured "$2/exp1.dat" 694 0.5 1
      cat > "$2/input_voxa" <<FIT
spectrum 2  0.0  0.0  XASR  exp1.dat
model  1.0  t1.inp
model  0.5  t2.inp
variable W1   1.800  0.50  0.10  2.50  4.00
variable E1   704.400  703.50  702.00  707.00  708.00
variable H2   0.700  0.10  0.05  1.00  1.50
variable W2   1.500  0.40  0.10  2.00  3.00
constant H1   1.0
variable E2   707.400  707.00  706.00  709.50  710.00
FIT
      ;;
    spectra3)
      printf '# main line\npeak $E1  $H1  $W1 \n' > "$2/t1.inp"
      printf '# second line\npeak $E2  $H2  $W2 \nbackground 0.05\n' > "$2/t2.inp"
      measured "$2/exp1.dat" 694 0 1
      measured "$2/exp2.dat" 695 0.5 2
      measured "$2/exp3.dat" 696 0.5 3
      cat > "$2/input_voxa" <<FIT
spectrum 2  0.0  0.0  XASR  exp1.dat
model  1.0  t1.inp
spectrum 2  0.0  0.0  XASR  exp2.dat
model  1.0  t1.inp
model  0.5  t2.inp
spectrum 2  0.3  0.0  XASR  exp3.dat
model  1.0  t1.inp
model  0.5  t2.inp
variable W1   0.800  0.50  0.10  2.50  4.00
variable E1   706.300  703.50  702.00  707.00  708.00
variable H2   0.250  0.10  0.05  1.00  1.50
constant W2   0.9
constant H1   1.0
constant E2   708.1
FIT
      ;;
  esac
}

now() { date +%s.%N; }
echo "model run delay ${delay} s, load before: $(uptime | sed 's/.*load/load/')"
printf '%-9s %-8s %4s %12s %8s %9s\n' fit method N value runs wall_s
for fit in $fits; do
  for method in ${METHODS:-simplex lm}; do
    for n in 1 8; do
      d="$work/$fit.$method.$n"
      make_fit "$fit" "$d"
      t0=$(now)
      (cd "$d" && VOXA_BENCH_RUNS="$work/runs.$fit.$method.$n" PATH="$work/bin:$build/standins:$PATH" \
         "$build/bin/voxa" --method "$method" --jobs "$n" > ../out.$fit.$method.$n 2>&1) || echo "$fit $method $n failed"
      t1=$(now)
      wall=$(echo "$t1 - $t0" | bc -l)
      value=$(awk 'NR == 1 { print $4 }' "$d/inp_lo")
      runs=$(wc -l < "$work/runs.$fit.$method.$n")
      printf '%-9s %-8s %4s %12s %8s %9.1f\n' "$fit" "$method" "$n" "$value" "$runs" "$wall"
      eval "v_${method}_$n=$value r_${method}_$n=$runs w_${method}_$n=$wall"
    done
  done
  [ -n "$METHODS" ] && continue
  printf '%-9s lm/simplex: value %s vs %s, runs at N=1 %.3f, wall at N=8 %.3f\n' "$fit" \
    "$v_lm_1" "$v_simplex_1" "$(echo "$r_lm_1 / $r_simplex_1" | bc -l)" \
    "$(echo "$w_lm_8 / $w_simplex_8" | bc -l)"
done
echo "load after: $(uptime | sed 's/.*load/load/')"
