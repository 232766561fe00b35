#!/bin/sh
# Regenerates the expected tables of the simplex and scan tests from the
# Fortran references (development time only; needs gfortran).
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gfortran -O0 -o "$tmp/simplex_ref" "$here/simplex_ref.f90"
gfortran -O0 -o "$tmp/scan_ref" "$here/scan_ref.f90"
mkdir -p "$data"
# function, number of variables, iteration limit
while read -r fn ndim itmax; do
  "$tmp/simplex_ref" "$fn" "$ndim" "$itmax" > "$data/simplex_${fn}_${ndim}_${itmax}.txt"
done <<LIST
1 1 9999
2 2 6
3 2 9999
4 27 9999
5 3 9999
6 3 200
7 1 9999
8 1 9999
9 1 9999
10 2 9999
11 1 9999
LIST
for fn in 1 2 3; do
  "$tmp/scan_ref" "$fn" > "$data/scan_$fn.txt"
done
