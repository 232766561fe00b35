#!/bin/bash
# fits_store.sh: fits.sh with one store of model results shared by all the
# array's tasks (the folder store/ beside fits/). Submitted again after a
# time limit or a node failure ended some tasks, each task resumes where it
# was, and a task that had finished replays its whole fit from the store
# without a model run:
#   jid=$(sbatch --parsable --array=0-2 fits_store.sh)
#   sbatch --array=0-2 --dependency=afternotok:$jid fits_store.sh
# CPUs per task and the time limit: as the nodes and the fits need (see
# fits.sh); a task that asks for more CPUs than any node has waits for ever.
#SBATCH --job-name=voxa-fits
#SBATCH --array=0-2
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=2
#SBATCH --time=12:00:00
#SBATCH --output=slurm-%A_%a.out
dirs=(fits/*/)
cd "${dirs[$SLURM_ARRAY_TASK_ID]}" &&
  voxa --store "$SLURM_SUBMIT_DIR/store" --jobs "${SLURM_CPUS_PER_TASK:-1}" > voxa.out 2> voxa.err
