#!/bin/bash
# fit.sbatch: one fit inside an allocation, every model run a job step of it.
# Submit from the fit directory, with voxa and the wrapper kelvor of this
# folder first on PATH and VOXA_MODEL naming the real model program (sbatch
# passes the environment on to the job):
#   export VOXA_MODEL=/opt/models/bin/kelvor
#   export PATH=/path/to/examples/cluster:$PATH
#   sbatch --ntasks=16 fit.sbatch
# voxa runs on the allocation's first node (its own work is small) and
# keeps one model run going per task of the allocation.
#SBATCH --job-name=voxa-fit
#SBATCH --ntasks=4
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%j.out
voxa --jobs "$SLURM_NTASKS" > voxa.out 2> voxa.err
