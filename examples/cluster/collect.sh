#!/bin/sh
# collect.sh: the variable and constant lines of each finished fit's inp_lo
# (symbol, best value with three decimals, limits) with the fit's directory
# in front, into results.txt. A fit is finished when the last line of its
# voxa.err is "STOP all done" (or "STOP all constant case done"); any other
# fit -- stopped on an error, interrupted, timed out, still running -- is
# named on standard error as unfinished, its inp_lo (the best point so far)
# is not collected, and the exit status is 1. Run it from the folder that
# holds fits/ once the fits have ended (or submit it after the array:
# sbatch --dependency=afterany:JOB collect.sh).
status=0
for d in fits/*/; do
  [ -d "$d" ] || continue
  last=$(tail -n 1 "${d}voxa.err" 2> /dev/null)
  case $last in
    "STOP all done" | "STOP all constant case done")
      # the name goes through the environment: no character of it is read
      # as part of a command
      grep -E '^(variable|constant) ' "${d}inp_lo" | DIR=$d awk '{ print ENVIRON["DIR"] " " $0 }'
      ;;
    *)
      printf 'collect: unfinished: %s (see %svoxa.err)\n' "$d" "$d" >&2
      status=1
      ;;
  esac
done > results.txt
exit $status
