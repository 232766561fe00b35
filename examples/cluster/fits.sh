#!/bin/bash
# fits.sh: one fit per array task, task k in the k-th directory of fits/
# (in the order of the shell's *). Submit from the folder that holds fits/,
# with voxa and the model program kelvor on PATH, the array's last index the
# number of fits minus one:
#   sbatch --array=0-2 fits.sh
# Each fit runs its model program on the CPUs of its own task
# (--jobs = the task's CPUs); the task ends with voxa's exit status, so a
# fit that stops on an error shows as a FAILED task with exit code 1.
# Collect the results with collect.sh once every task has ended.
#
# CPUs per task: a task waits until one node has that many CPUs free, and
# for ever where no node has them. Two fit every node; ask for more where
# the nodes have them (sinfo -o '%n %c' lists each node's CPUs), on the
# command line without editing this file: sbatch --cpus-per-task=8 ...
#SBATCH --job-name=voxa-fits
#SBATCH --array=0-2
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=2
#SBATCH --output=slurm-%A_%a.out
dirs=(fits/*/)
cd "${dirs[$SLURM_ARRAY_TASK_ID]}" && voxa --jobs "${SLURM_CPUS_PER_TASK:-1}" > voxa.out 2> voxa.err
