#!/bin/sh
# Runs the demo fit in a fresh temporary directory with the stand-in model
# program, plotting tool and viewer of the build on PATH, then shows the
# fitted values beside the true ones and renders the summary sheet to PNG.
# Usage: run.sh [build directory]   (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/voxa_demo.XXXXXX")
cp "$here/input_voxa" "$here/l3_lines.tmpl" "$here/l3_edge.tmpl" \
   "$here/l3_xas.dat" "$here/l3_xmcd.dat" "$work"
cd "$work"
PATH="$build/standins:$PATH" "$build/bin/voxa"

echo
echo "Fitted values (from inp_lo) beside the true ones:"
awk 'NR == FNR { truth[$1] = $2; next }
     /^variable/ { printf "  %-4s  fitted %8.3f   true %8.3f   difference %7.3f\n",
                          $2, $3, truth[$2], $3 - truth[$2] }' "$here/true_values" inp_lo

echo
echo "Summary sheet: $work/graph.ps"
if command -v gs > /dev/null 2>&1; then
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r110 -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
     -sDEVICE=png16m -sOutputFile=graph.png graph.ps
  echo "Rendered to:   $work/graph.png"
else
  echo "PNG preview skipped: Ghostscript is not installed (Debian package ghostscript)"
fi
echo "All output of the fit is in $work"
