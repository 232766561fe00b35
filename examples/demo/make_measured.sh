#!/bin/sh
# Regenerates the measured spectra l3_xas.dat and l3_xmcd.dat: at the true
# values of true_values, the spectra that voxa fits to them, computed from the
# results of the kelvor stand-in, plus a fixed pseudo-random noise.
#
# Dichroism spectrum (broadened): the fitted spectrum of an evaluation at the
# true values, which does not depend on the measured spectrum but for its
# scale.
#
# Absorption spectrum (gap background): voxa fits the background to the end
# points of the measured spectrum itself, so the spectrum is built here as
# the fit would build it: the weighted template sum S (each template spectrum
# scaled to unit size), plus F times its running integral delayed by the gap,
# plus the constant that gives the whole spectrum unit size. The background
# that voxa then fits at the true values is exactly F times the integral.
#
# Usage: make_measured.sh [build directory [seed [output directory]]]
#   build directory: default build; seed: a whole number from 1 to
#   2147483000 for a fresh noise draw (without it the noise of the demo's own
#   files); output directory: where the two files go (default: this folder).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
seed_xas=12345
seed_xmcd=54321
# The second seed is not the first plus one: the generator below is
# multiplicative, and its streams from neighbouring seeds are alike.
if [ -n "$2" ]; then
  seed_xas=$2
  seed_xmcd=$(awk -v s="$2" 'BEGIN { srand(s); print 1 + int(rand() * 2147000000) }')
fi
out=$(cd "${3:-$here}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_demo_data.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/l3_lines.tmpl" "$here/l3_edge.tmpl" "$work"
cd "$work"

# The fit description with every variable turned into a constant at its true
# value, so that voxa evaluates it once, with its reporting archives.
awk 'NR == FNR { truth[$1] = $2; next }
     /^variable/ { printf "constant %-4s %8.3f  0.0  0.0  0.0  0.0\n", $2, truth[$2]; next }
     { print }' "$here/true_values" "$here/input_voxa" > input_voxa
evaluate() { PATH="$build/standins:$PATH" "$build/bin/voxa" > voxa.log 2>&1; }

# First evaluation on placeholder spectra of the measured mesh: 700 to 720 eV
# in steps of 0.25.
awk 'BEGIN { for (i = 0; i <= 80; i++) printf "%8.2f %12.6f\n", 700 + 0.25 * i, 1 + 0.01 * i }' > l3_xas.dat
cp l3_xas.dat l3_xmcd.dat
evaluate
awk '{ printf "%8.2f %14.7e\n", $1, $2 }' p102 > l3_xmcd.dat

# The absorption spectrum from the template results at the true values (the
# sum of both polarisations, the fifth number of a result line), with the
# template weights and the gap of the spectrum entry.
weights=$(awk '/^spectrum/ { n++ } /^model/ && n == 1 { printf "%s ", $2 }' input_voxa)
gap=$(awk '/^spectrum/ { n++; if (n == 1) print $4 }' input_voxa)
paste s_1111l3_edge.tmpl s_1112l3_lines.tmpl | awk -v w="$weights" -v gap="$gap" -v F=0.02 '
  { e[NR] = $1; a[NR] = $5; b[NR] = $11 }
  END {
    n = NR; de = (e[n] - e[1]) / (n - 1); split(w, wt, " ")
    for (i = 1; i <= n; i++) { sa += a[i] * a[i]; sb += b[i] * b[i] }
    ra = sqrt(de * sa); rb = sqrt(de * sb)
    for (i = 1; i <= n; i++) s[i] = wt[1] * a[i] / ra + wt[2] * b[i] / rb
    g = int(gap / de); run = 0
    for (i = 1; i <= n; i++) {
      if (i - g >= 1) run += de * s[i - g]
      r[i] = s[i] - s[1] + F * run; sr += r[i]; srr += r[i] * r[i]
    }
    # the offset u that gives unit size: de * sum (r + u)^2 = 1
    disc = sr * sr - n * (srr - 1 / de)
    if (disc < 0) { print "no spectrum of unit size: lower the template weights" > "/dev/stderr"; exit 1 }
    u = (-sr + sqrt(disc)) / n
    for (i = 1; i <= n; i++) printf "%8.2f %14.7e\n", e[i], r[i] + u
  }' > l3_xas.dat

evaluate
echo "misfits of the noise-free spectra at the true values:"
grep '^opt_fun' voxa.log

# Fixed noise: Park-Miller random numbers, approximately Gaussian (sum of four
# uniform numbers), with a standard deviation of the given fraction of the
# spectrum's largest absolute value.
noisy() {
  awk -v seed="$2" -v frac="$3" '
    { e[NR] = $1; y[NR] = $2; a = y[NR] < 0 ? -y[NR] : y[NR]; if (a > big) big = a }
    END {
      x = seed
      for (i = 1; i <= NR; i++) {
        s = 0
        for (k = 0; k < 4; k++) { x = (x * 16807) % 2147483647; s += x / 2147483647 }
        printf "%8.2f %12.6f\n", e[i], y[i] + (s - 2) * sqrt(3) * frac * big
      }
    }' "$1"
}
noisy l3_xas.dat "$seed_xas" 0.005 > "$out/l3_xas.dat"
noisy l3_xmcd.dat "$seed_xmcd" 0.005 > "$out/l3_xmcd.dat"
echo "wrote $out/l3_xas.dat and $out/l3_xmcd.dat"
