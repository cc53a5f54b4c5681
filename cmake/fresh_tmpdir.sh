#!/bin/sh
# fresh_tmpdir.sh COMMAND [ARG...]
# Runs one registered test with a temporary folder of its own (TMPDIR, which
# the processes it starts inherit) and fails it when it passed but left
# anything there: a test's files go with the test, however its process ends.
# The folder is removed afterwards in every case, so a leak costs one failed
# test and never the disk.
parent=${TMPDIR:-/tmp}
dir=$(mktemp -d "$parent/starmantle-test.XXXXXX") || {
  echo "fresh_tmpdir: no temporary folder under $parent" >&2
  exit 1
}
trap 'rm -rf "$dir"; exit 143' TERM
trap 'rm -rf "$dir"; exit 130' INT
TMPDIR=$dir "$@"
rc=$?
# With STARMANTLE_TEST_TIMES set, one line per test is added to that file:
# the command, its shard, and the processor time (user, system) that it and
# every process it waited for used, beside ctest's wall time.
if [ -n "${STARMANTLE_TEST_TIMES:-}" ]; then
  times >"$dir.times"
  echo "$(basename "$1") ${GTEST_SHARD_INDEX:--} $* | $(tail -n 1 "$dir.times")" \
    >>"$STARMANTLE_TEST_TIMES"
  rm -f "$dir.times"
fi
if [ "$rc" -eq 0 ]; then
  left=$(ls -A "$dir")
  if [ -n "$left" ]; then
    echo "fresh_tmpdir: the test passed but left these in its temporary folder:" >&2
    ls -lA "$dir" >&2
    rc=1
  fi
fi
rm -rf "$dir"
exit "$rc"
