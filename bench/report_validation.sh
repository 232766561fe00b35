#!/bin/sh
# Validation of the error estimate of voxa --report (not a timed test): the
# demo fit is repeated on fresh noise draws of its measured spectra, and for
# every free variable the scatter (sample standard deviation) of the fitted
# values is compared with the standard error that --report gives for the
# first fit, and with the mean of the reported errors. The ratio should lie
# between 1/1.5 and 1.5.
#
# Usage: report_validation.sh [build directory [draws [jobs]]]
#   default: build, 20 draws, 2 model runs at once
set -e
here=$(cd "$(dirname "$0")" && pwd)
demo="$here/../examples/demo"
build=$(cd "${1:-$here/../build}" && pwd)
draws=${2:-20}
jobs=${3:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_report_validation.XXXXXX")
trap 'rm -rf "$work"' EXIT

k=1
while [ "$k" -le "$draws" ]; do
  dir="$work/fit$k"
  mkdir "$dir"
  cp "$demo/input_voxa" "$demo/l3_lines.tmpl" "$demo/l3_edge.tmpl" "$dir"
  "$demo/make_measured.sh" "$build" $((1000 + 7919 * k)) "$dir" > /dev/null
  (cd "$dir" && PATH="$build/standins:$PATH" "$build/bin/voxa" --report --jobs "$jobs" > voxa.out 2> voxa.err)
  # one line per variable: draw, symbol, value, standard error
  sed -n 's/^ *{"symbol": "\([^"]*\)", "value": \([^,]*\), "std_error": \([^,]*\),.*/\1 \2 \3/p' \
    "$dir/voxa_report.json" | awk -v k="$k" '{ print k, $0 }' >> "$work/values"
  echo "draw $k of $draws done" >&2
  k=$((k + 1))
done

awk -v draws="$draws" '
  { n[$2]++; s[$2] += $3; ss[$2] += $3 * $3; se[$2] += $4; if ($1 == 1) first[$2] = $4
    if (!($2 in order)) { order[$2] = ++nv; name[nv] = $2 } }
  END {
    printf "%-6s %12s %12s %12s %12s %8s %8s  %s\n", "var", "mean", "scatter", "se(fit 1)", "mean se", "ratio1", "ratio", "within 1.5"
    bad = 0
    for (i = 1; i <= nv; i++) {
      v = name[i]; m = s[v] / n[v]; sd = sqrt((ss[v] - n[v] * m * m) / (n[v] - 1))
      r1 = sd / first[v]; r = sd / (se[v] / n[v])
      ok = (r1 <= 1.5 && r1 >= 1 / 1.5) ? "yes" : "NO"
      if (ok == "NO") bad = 1
      printf "%-6s %12.6f %12.6f %12.6f %12.6f %8.3f %8.3f  %s\n", v, m, sd, first[v], se[v] / n[v], r1, r, ok
    }
    printf "%d draws; ratio1 = scatter / standard error of fit 1, ratio = scatter / mean standard error\n", draws
    exit bad
  }' "$work/values"
