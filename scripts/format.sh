#!/bin/sh
# Lays out the C++ files of src, tests, bench, fuzz and standins as
# .clang-format says; with --check, changes nothing, names the files whose
# layout differs and exits 1 if there is any.
# Releases of clang-format lay out the same file differently, so the tree is
# laid out by one: release 14, the one Debian 12 ships (the clang-format
# package, which scripts/install-test-deps.sh installs).
#   scripts/format.sh            rewrite the files
#   scripts/format.sh --check    name the files that differ
set -e
cd "$(dirname "$0")/.."

cf=${CLANG_FORMAT:-clang-format}
if ! command -v "$cf" > /dev/null 2>&1; then
  echo "format: $cf not found; scripts/install-test-deps.sh installs it" >&2
  exit 1
fi
version=$("$cf" --version)
case "$version" in
  *" version 14."*) ;;
  *)
    echo "format: the tree is laid out by clang-format 14, not by: $version" >&2
    exit 1
    ;;
esac

files=$(find src tests bench fuzz standins -type f \( -name '*.cpp' -o -name '*.hpp' \) | LC_ALL=C sort)

if [ "$1" = "--check" ]; then
  differ=""
  for f in $files; do
    "$cf" --style=file "$f" | cmp -s - "$f" || differ="$differ $f"
  done
  [ -n "$differ" ] || exit 0
  echo "format-check: laid out otherwise than .clang-format says (make format rewrites them):" >&2
  printf '  %s\n' $differ >&2
  exit 1
fi

# shellcheck disable=SC2086 # one word per file
"$cf" -i --style=file $files
