#!/bin/sh
# collect.sh: the variable and constant lines of each fit's inp_lo (symbol,
# best value with three decimals, limits) with the fit's directory in front,
# into results.txt; a fit without inp_lo is named on standard error and
# makes the exit status 1. Run it from the folder that holds fits/ once the
# fits have ended (or submit it after the array: sbatch
# --dependency=afterany:JOB collect.sh).
status=0
for d in fits/*/; do
  if [ -s "$d/inp_lo" ]; then
    grep -E '^(variable|constant) ' "$d/inp_lo" | sed "s|^|$d |"
  else
    echo "collect: no inp_lo in $d (see ${d}voxa.err)" >&2
    status=1
  fi
done > results.txt
exit $status
