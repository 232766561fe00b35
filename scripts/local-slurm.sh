#!/bin/sh
# A one-node Slurm on this machine, for the cluster tests and benchmarks:
# slurmctld and slurmd on this host, with a munged of their own, every file
# (configuration, key, state, spool, logs) in one temporary folder.
#   scripts/local-slurm.sh start   install slurm-wlm and munge where missing,
#                                  write the configuration, start the three
#                                  daemons and wait until the node is idle
#   scripts/local-slurm.sh stop    cancel what is left, stop the daemons,
#                                  remove the folder: nothing keeps running
#   scripts/local-slurm.sh conf    print the configuration file's path
# Slurm's commands find this cluster through the environment:
#   export SLURM_CONF="$(scripts/local-slurm.sh conf)"
# The folder is $LOCAL_SLURM_DIR, by default voxa-local-slurm in $TMPDIR
# (or /tmp). The node has as many CPUs as `nproc` counts; processes are
# tracked by parentage, tasks are not bound, nothing is accounted: no
# control groups are needed, and none need be mounted. The daemons run as
# root (slurmd must), so start needs root.
set -e
# the daemons live in the system folders, which a user's PATH may lack
PATH=$PATH:/usr/sbin:/sbin

dir=${LOCAL_SLURM_DIR:-${TMPDIR:-/tmp}/voxa-local-slurm}
conf=$dir/slurm.conf
# ports of their own, so that a real Slurm on the machine is left alone
ctld_port=${LOCAL_SLURM_PORT:-16817}
slurmd_port=$((ctld_port + 1))

say() { echo "local-slurm: $*" >&2; }
die() {
  say "$*"
  exit 1
}

# The pid in a pid file, if that process is still alive.
live_pid() {
  [ -f "$1" ] || return 1
  pid=$(cat "$1" 2> /dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null && echo "$pid"
}

# Ends the process of a pid file: TERM, then KILL after about five seconds.
stop_daemon() {
  pid=$(live_pid "$1") || return 0
  kill -TERM "$pid" 2> /dev/null || true
  i=0
  while kill -0 "$pid" 2> /dev/null; do
    i=$((i + 1))
    if [ $i -eq 50 ]; then kill -KILL "$pid" 2> /dev/null || true; fi
    [ $i -lt 100 ] || break
    sleep 0.1
  done
}

# The step daemons (slurmstepd) that this cluster's slurmd started: they
# inherit the mark that start puts in slurmd's environment.
our_stepds() {
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2> /dev/null)" = slurmstepd ] || continue
    if tr '\0' '\n' 2> /dev/null < "$p/environ" | grep -qx "LOCAL_SLURM_DIR=$dir"; then
      echo "${p#/proc/}"
    fi
  done
}

install_missing() {
  missing=""
  for pkg in slurm-wlm munge; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2> /dev/null || true)
    [ "$status" = "install ok installed" ] || missing="$missing $pkg"
  done
  [ -n "$missing" ] || return 0
  command -v apt-get > /dev/null 2>&1 || die "no apt-get to install$missing"
  say "installing$missing"
  apt-get update -q > /dev/null || die "apt-get update failed"
  # shellcheck disable=SC2086 # one word per package
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing > /dev/null ||
    die "apt-get install$missing failed"
}

write_conf() {
  host=$(hostname -s)
  cpus=$(nproc)
  cat > "$conf" << EOF
# one node, $cpus CPUs, everything in $dir
ClusterName=voxalocal
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
ReturnToService=2
MinJobAge=300
KillWait=5
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  # slurmd loads a control-group plugin whatever the plugins above are,
  # and fails where /sys/fs/cgroup is not mounted (a container, a chroot):
  # it is given an empty folder of this cluster's own, which nothing reads
  # as the node neither tracks, binds nor accounts through control groups.
  mkdir -p "$dir/cgroup"
  cat > "$dir/cgroup.conf" << EOF
CgroupPlugin=cgroup/v1
CgroupMountpoint=$dir/cgroup
CgroupAutomount=no
EOF
}

start_munged() {
  mkdir -p "$dir/munge"
  chmod 755 "$dir/munge"
  # a key of this cluster's own: no machine's key is read or changed
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 2> /dev/null
  chmod 400 "$dir/munge/munge.key"
  munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
    --seed-file="$dir/munge/munged.seed" ||
    die "munged did not start (see $dir/log/munged.log)"
}

wait_idle() {
  i=0
  while :; do
    state=$(SLURM_CONF=$conf sinfo -h -o %T 2> /dev/null || true)
    [ "$state" = idle ] && return 0
    i=$((i + 1))
    [ $i -lt 300 ] || die "the node is not idle after 30 s (sinfo: ${state:-no answer}); logs in $dir/log"
    sleep 0.1
  done
}

start() {
  [ "$(id -u)" = 0 ] || die "start needs root (slurmd runs as root)"
  if live_pid "$dir/slurmctld.pid" > /dev/null; then
    die "already running in $dir; run $0 stop first"
  fi
  install_missing
  rm -rf "$dir"
  mkdir -p "$dir/state" "$dir/spool" "$dir/log"
  chmod 755 "$dir"
  write_conf
  start_munged
  # -i: a fresh state (no jobs of an earlier cluster in this folder)
  LOCAL_SLURM_DIR=$dir slurmctld -i -f "$conf" || die "slurmctld did not start (see $dir/log)"
  LOCAL_SLURM_DIR=$dir slurmd -f "$conf" || die "slurmd did not start (see $dir/log)"
  wait_idle
  say "running, node $(hostname -s) with $(nproc) CPUs; export SLURM_CONF=$conf"
}

stop() {
  if live_pid "$dir/slurmctld.pid" > /dev/null; then
    SLURM_CONF=$conf scancel --full --quiet --user="$(id -un)" 2> /dev/null || true
    i=0
    while [ -n "$(SLURM_CONF=$conf squeue -h 2> /dev/null)" ] && [ $i -lt 100 ]; do
      i=$((i + 1))
      sleep 0.1
    done
  fi
  stop_daemon "$dir/slurmd.pid"
  stop_daemon "$dir/slurmctld.pid"
  for pid in $(our_stepds); do kill -KILL "$pid" 2> /dev/null || true; done
  stop_daemon "$dir/munge/munged.pid"
  rm -rf "$dir"
}

case "$1" in
  start) start ;;
  stop) stop ;;
  conf) echo "$conf" ;;
  *)
    echo "usage: $0 start|stop|conf" >&2
    exit 2
    ;;
esac
