#!/bin/sh
# Tries the README's set-up commands on a fresh Debian 12 system: a minimal
# debootstrap chroot with only build-essential, cmake and git, into which a
# clean clone of one branch of this repository goes. Needs root, debootstrap
# and Debian's package mirror. The chroot is made when DIR does not hold one
# yet; /proc, /sys, /dev, /dev/pts and /dev/shm (the sanitizers, the terminal
# tests and the fuzz runs need them) are mounted for the run and unmounted
# however it ends. `make test` installs packages into the chroot: keep a copy
# of a new one (cp -a) to try again on a fresh system. The fresh /sys has
# no control groups mounted, as in many containers; with CGROUPS=host the
# machine's /sys/fs/cgroup is bound in, as a booted system has them.
#   [CGROUPS=host] scripts/fresh-chroot.sh DIR BRANCH ["COMMANDS"]
#   default COMMANDS: time make demo && time make test
set -e
[ $# -ge 2 ] || { echo "usage: $0 DIR BRANCH [\"COMMANDS\"]" >&2; exit 2; }
dir=$(realpath -m "$1")
branch=$2
commands=${3:-"time make demo && time make test"}
repo=$(cd "$(dirname "$0")" && realpath "$(git rev-parse --git-common-dir)")

if [ ! -x "$dir/usr/bin/cmake" ]; then
  # debootstrap's own default mirror
  debootstrap --variant=minbase --include=build-essential,cmake,git bookworm "$dir"
fi

mounted=""
# Whatever still runs inside the chroot holds its mounts: end it first.
end_inside() {
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$dir" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  return 0
}
unmount() {
  end_inside
  for m in $mounted; do umount "$dir/$m" || true; done
}
trap unmount EXIT
trap 'exit 130' INT TERM
for m in proc sys dev dev/pts dev/shm; do
  case $m in
    proc) mount -t proc proc "$dir/proc" ;;
    sys) mount -t sysfs sysfs "$dir/sys" ;;
    *) mount --bind "/$m" "$dir/$m" ;;
  esac
  mounted="$m $mounted"
done
if [ "${CGROUPS:-}" = host ]; then
  mount --rbind /sys/fs/cgroup "$dir/sys/fs/cgroup"
  # what is unmounted here stays mounted on the machine
  mount --make-rslave "$dir/sys/fs/cgroup"
  for m in $(findmnt -rn -o TARGET -R "$dir/sys/fs/cgroup" | sort); do
    mounted="${m#"$dir"/} $mounted"
  done
fi

rm -rf "$dir/root/voxa"
git clone -q -b "$branch" "$repo" "$dir/root/voxa"
# a login's environment, not this shell's; in the background, so that a
# signal to this script is taken at once rather than when the commands end
chroot "$dir" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c "cd /root/voxa && $commands" &
wait $!
