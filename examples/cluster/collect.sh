#!/bin/sh
# collect.sh: the last line of each fit's inp_lo (the symbols' best values)
# with the fit's directory in front, one line per directory of fits/, into
# results.txt; a fit without inp_lo is named on standard error and makes
# the exit status 1. Run it from the folder that holds fits/ once the fits
# have ended (or submit it after the array: sbatch --dependency=afterany:JOB
# collect.sh).
status=0
for d in fits/*/; do
  if [ -s "$d/inp_lo" ]; then
    printf '%s ' "$d"
    tail -n 1 "$d/inp_lo"
  else
    echo "collect: no inp_lo in $d (see ${d}voxa.err)" >&2
    status=1
  fi
done > results.txt
exit $status
