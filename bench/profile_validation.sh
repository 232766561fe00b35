#!/bin/sh
# Validation of the error bars of voxa --report --profile (not a timed test;
# it takes many minutes): three kinds of fit are repeated on fresh noise
# draws, and for every free variable the scatter of the fitted values is
# set against the straight-line standard error and against the half width of
# the profile interval, and the coverage of the true value by
# value +- standard error and by the profile intervals of one and two errors
# is counted (68 % and 95 % are nominal).
#
#   clear   one spectrum of three lines, two heights free (little correlated)
#   demo    the demo: two spectra of different noise, four variables
#   close   one spectrum of two broad lines 0.3 eV apart, both positions free
#           (correlated beyond -0.9)
#
# Usage: profile_validation.sh [build directory [draws [jobs [kinds [first]]]]]
#   default: build, 100 draws, 2 model runs at once, "clear demo close",
#   starting from draw 1 (draw k has the noise seed 1000 + 7919 k; the demo
#   one drawn from it)
# With VOXA_VALIDATION_KEEP=DIR the table of values (one line per draw and
# variable: kind, draw, symbol, true value, value, standard error, profile
# ends) and the report and standard output of every draw are kept in DIR.
set -e
here=$(cd "$(dirname "$0")" && pwd)
demo="$here/../examples/demo"
build=$(cd "${1:-$here/../build}" && pwd)
draws=${2:-100}
jobs=${3:-2}
kinds=${4:-clear demo close}
first=${5:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_profile_validation.XXXXXX")
trap 'rm -rf "$work"' EXIT
keep=${VOXA_VALIDATION_KEEP:-}
[ -z "$keep" ] || mkdir -p "$keep"
values="$work/values"
[ -z "$keep" ] || { values="$keep/values"; : > "$values"; }

# measured LINES SEED NOISE E0 E1 STEP: Lorentzian lines "E height width"
# (one per line of LINES) on the mesh E0..E1, with Gaussian noise.
measured() {
  awk -v seed="$2" -v noise="$3" -v e0="$4" -v e1="$5" -v de="$6" -v lines="$1" 'BEGIN {
    srand(seed); n = split(lines, L, ";")
    for (e = e0; e <= e1 + 1e-9; e += de) {
      y = 0
      for (k = 1; k <= n; k++) {
        split(L[k], p, " "); g = p[3] / 2; x = e - p[1]; y += p[2] * g * g / (x * x + g * g)
      }
      u1 = 1 - rand(); u2 = rand()
      y += noise * sqrt(-2 * log(u1)) * cos(6.283185307179586 * u2)
      printf "%.3f %.6f\n", e, y
    }
  }'
}

setup() {  # setup KIND DIR SEED
  case "$1" in
    clear)
      printf 'spectrum 2  0.0  0.0  XASR  exp.dat\nmodel  1.0  lines.inp\n%s\n%s\n%s\n' \
        'variable HGT2  0.3   0.0  -1.0  3.0  4.0' 'variable HGT3  1.0   0.0  -1.0  3.0  4.0' \
        'constant WDTH  1.5' > "$2/input_voxa"
      printf '# three lines\npeak 705.000 1.000 $WDTH\npeak 708.000 $HGT2 $WDTH\npeak 711.500 $HGT3 $WDTH\n' \
        > "$2/lines.inp"
      measured "705 2 1.5;708 1 1.5;711.5 1.6 1.5" "$3" 0.01 700 720 0.5 > "$2/exp.dat"
      printf 'HGT2 0.5\nHGT3 0.8\n' > "$2/truth" ;;
    demo)
      cp "$demo/input_voxa" "$demo/l3_lines.tmpl" "$demo/l3_edge.tmpl" "$2"
      # the demo's noise comes from a multiplicative congruential generator,
      # whose streams for seeds in even steps are alike from draw to draw:
      # each draw gets a seed of its own from awk's generator instead
      "$demo/make_measured.sh" "$build" "$(awk -v s="$3" 'BEGIN { srand(s); print 1 + int(rand() * 2147000000) }')" \
        "$2" > /dev/null
      awk '{ print $1, $2 }' "$demo/true_values" > "$2/truth" ;;
    close)
      printf 'spectrum 2  0.0  0.0  XASR  exp.dat\nmodel  1.0  lines.inp\n%s\n%s\n%s\n' \
        'variable EP1  707.60  706.00  705.50  709.00  709.50' \
        'variable EP2  708.40  707.00  706.50  710.00  710.50' 'constant WDTH  3.0' > "$2/input_voxa"
      printf '# two close lines\npeak $EP1  1.000 $WDTH\npeak $EP2  0.800 $WDTH\n' > "$2/lines.inp"
      measured "707.85 1 3;708.15 0.8 3" "$3" 0.02 700 716 0.25 > "$2/exp.dat"
      printf 'EP1 707.85\nEP2 708.15\n' > "$2/truth" ;;
  esac
}

for kind in $kinds; do
  k=$first
  while [ "$k" -lt $((first + draws)) ]; do
    dir="$work/$kind$k"
    mkdir "$dir"
    setup "$kind" "$dir" $((1000 + 7919 * k))
    (cd "$dir" && PATH="$build/standins:$PATH" "$build/bin/voxa" --report --profile --jobs "$jobs" \
      > voxa.out 2> voxa.err) || true
    # one line per variable: kind, symbol, true value, value, standard error
    # and the ends of the profile intervals of one and two errors
    sed -n 's/^ *{"symbol": "\([^"]*\)", "value": \([^,]*\), "std_error": \([^,]*\),.*/\1 \2 \3/p' \
      "$dir/voxa_report.json" > "$dir/se"
    sed -n 's/^ *{"symbol": "\([^"]*\)", "lower_1": \([^,]*\), "upper_1": \([^,]*\), "lower_2": \([^,]*\), "upper_2": \([^,]*\),.*/\1 \2 \3 \4 \5/p' \
      "$dir/voxa_report.json" > "$dir/profile"
    awk -v kind="$kind" -v k="$k" 'FILENAME ~ /truth$/ { t[$1] = $2; next }
      FILENAME ~ /se$/ { v[$1] = $2; s[$1] = $3; next }
      { print kind, k, $1, t[$1], v[$1], s[$1], $2, $3, $4, $5 }' \
      "$dir/truth" "$dir/se" "$dir/profile" >> "$values"
    if [ -n "$keep" ]; then
      for f in voxa_report.txt voxa.out voxa.err; do
        [ ! -f "$dir/$f" ] || cp "$dir/$f" "$keep/$kind$k.$f"
      done
    fi
    echo "$kind: draw $k ($((k - first + 1)) of $draws) done" >&2
    rm -rf "$dir"
    k=$((k + 1))
  done
done

awk '
  function ok(x) { return x != "null" && x != "" }
  # the value below which the share f of the c values a[key, 1..c] lie
  function quantile(a, key, c, f,   i, j, x, y) {
    if (c == 0) return 0
    for (i = 1; i <= c; i++) y[i] = a[key, i]
    for (i = 2; i <= c; i++) { x = y[i]; for (j = i - 1; j >= 1 && y[j] > x; j--) y[j + 1] = y[j]; y[j + 1] = x }
    x = 1 + f * (c - 1); i = int(x)
    return i >= c ? y[c] : y[i] + (x - i) * (y[i + 1] - y[i])
  }
  { $2 = ""; $0 = $0  # the draw, kept for the table of values only
    key = $1 " " $2
    if (!(key in n)) order[++nk] = key
    n[key]++; t = $3; v = $4; val[key, n[key]] = v
    s[key] += v; ss[key] += v * v
    if (ok($5)) {
      se[key, ++nse[key]] = $5
      if (v - $5 <= t && t <= v + $5) in_se[key]++
      if (v - 2 * $5 <= t && t <= v + 2 * $5) in_se2[key]++
    }
    # an end the profile did not reach lies beyond the range it went: open
    if (ok($6) && ok($7)) half[key, ++nhalf[key]] = ($7 - $6) / 2
    if (ok($6) || ok($7)) { np[key]++; if ((!ok($6) || $6 <= t) && (!ok($7) || t <= $7)) in1[key]++ }
    if (ok($6) || ok($7)) { if ((!ok($8) || $8 <= t) && (!ok($9) || t <= $9)) in2[key]++ } }
  END {
    printf "%-11s %5s %8s %8s %8s %8s %5s %5s %5s %5s %6s %6s %6s %6s %4s %4s\n", "fit var", "draws",
      "sd", "mid68", "se", "half1", "sd/se", "mid/", "sd/p", "mid/", "cov se", "2se", "p1", "p2", "se", "prof"
    printf "%-11s %5s %8s %8s %8s %8s %5s %5s %5s %5s\n", "", "", "", "", "", "", "", "se", "", "p"
    for (i = 1; i <= nk; i++) {
      k = order[i]; m = s[k] / n[k]; sd = n[k] > 1 ? sqrt((ss[k] - n[k] * m * m) / (n[k] - 1)) : 0
      mid = (quantile(val, k, n[k], 0.8413) - quantile(val, k, n[k], 0.1587)) / 2
      mse = quantile(se, k, nse[k], 0.5); mh = quantile(half, k, nhalf[k], 0.5)
      printf "%-11s %5d %8.5f %8.5f %8.5f %8.5f %5.2f %5.2f %5.2f %5.2f %5.1f%% %5.1f%% %5.1f%% %5.1f%% %4d %4d\n",
        k, n[k], sd, mid, mse, mh, mse ? sd / mse : 0, mse ? mid / mse : 0, mh ? sd / mh : 0,
        mh ? mid / mh : 0, nse[k] ? 100 * in_se[k] / nse[k] : 0, nse[k] ? 100 * in_se2[k] / nse[k] : 0,
        np[k] ? 100 * in1[k] / np[k] : 0, np[k] ? 100 * in2[k] / np[k] : 0, nse[k], np[k]
    }
    print "sd: sample deviation of the fitted values; mid68: half the range of their middle"
    print "68 % (the same for a normal spread, but not pulled up by a few far-off fits); se,"
    print "half1: the median straight-line error and the median half width of the one-error"
    print "profile interval (medians: where two lines fell together the straight-line error"
    print "is of eV); then the ratios of sd and mid68 to them; cov: the share of draws whose"
    print "interval holds the true value: value +- one (se) and two (2se) straight-line"
    print "errors, the profile intervals of one (p1) and two (p2) errors (nominal 68.3 % and"
    print "95.4 %; an end the profile did not reach counts as open); se, prof: the draws with"
    print "a straight-line error (one the data do not determine has none), with a profile"
    print "interval; the coverage counts only those"
  }' "$values"
