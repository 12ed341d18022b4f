#!/bin/sh
# Builds the libFuzzer targets with clang++ (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for FUZZ_SECONDS (default 60)
# from its seed corpus in tests/fuzz/corpus/<target>/. New inputs go to a work
# corpus in the build directory, a crash or hang to its artifacts there. Prints
# the executions per target; fails when any target found something.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}-fuzz
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc)}
TARGETS="config index pre_desc drop_file dos_drop_file fingerprint_file settings command_line pattern telnet"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DUPSIEVE_FUZZ=ON -DUPSIEVE_E2E=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzzers

# The targets write their files often: a memory file system keeps them fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

summary=""
failed=0
for target in $TARGETS; do
  program="$BUILD/tests/fuzz/${target}_fuzzer"
  work="$BUILD/fuzz/$target/corpus"
  artifacts="$BUILD/fuzz/$target/artifacts"
  log="$BUILD/fuzz/$target/log.txt"
  mkdir -p "$work" "$artifacts"
  set -- "$program" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/"
  [ -f "tests/fuzz/$target.dict" ] && set -- "$@" -dict="tests/fuzz/$target.dict"
  echo "fuzzing $target for $SECONDS_EACH s"
  if "$@" >"$log" 2>&1; then
    result=ok
  else
    result="FOUND SOMETHING (see $log and $artifacts)"
    failed=1
    tail -n 40 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary="$summary$(printf '%-14s %12s executions  %s' "$target" "${runs:-?}" "$result")
"
done
echo
echo "fuzz executions per target ($SECONDS_EACH s each):"
printf '%s' "$summary"
exit "$failed"
