#!/usr/bin/env bash
# Checks the layout of the sources against .clang-format, then builds and runs
# the whole test suite: natively, under AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests of documents on several threads under
# ThreadSanitizer, and as the Windows build under wine when the MinGW-w64
# compiler and wine are installed. Says which parts ran and which were
# skipped. With QX_REQUIRE_WINDOWS=1 a skipped Windows part is a failure.
# --quick leaves out the slow crash test (CTest label "crash") in every part.
set -u
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

declare -a ctest_options=()
if [ "${1:-}" = --quick ]; then ctest_options=(-LE crash); fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8  # the machine is shared
passed=0
failed=0
declare -a report

run_part() { # name preset [env...]
  local name=$1 preset=$2
  shift 2
  echo "=== $name: configure, build, test (preset $preset)"
  if cmake --preset "$preset" >"build/$preset.configure.log" 2>&1 &&
     cmake --build --preset "$preset" -j "$jobs" >"build/$preset.build.log" 2>&1; then
    if env "$@" ctest --preset "$preset" -j "$jobs" --output-on-failure "${ctest_options[@]}"; then
      report+=("$name: ran, passed")
      passed=$((passed + 1))
      return
    fi
    report+=("$name: ran, FAILED (see the ctest output above)")
  else
    tail -n 40 "build/$preset.configure.log" "build/$preset.build.log" 2>/dev/null
    report+=("$name: FAILED to build (build/$preset.*.log)")
  fi
  failed=$((failed + 1))
}

mkdir -p build
echo "=== formatting: scripts/check-format.sh"
if bash scripts/check-format.sh; then
  report+=("formatting: checked, as .clang-format says")
  passed=$((passed + 1))
else
  report+=("formatting: FAILED (bash scripts/check-format.sh --fix formats the files listed)")
  failed=$((failed + 1))
fi
run_part "native" default
run_part "sanitizers (ASan, UBSan, LeakSanitizer)" asan
run_part "threads (ThreadSanitizer)" tsan

windows_skip=""
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  windows_skip="x86_64-w64-mingw32-g++-posix not installed (apt-get install g++-mingw-w64-x86-64)"
elif ! command -v wine >/dev/null && ! command -v wine64 >/dev/null; then
  windows_skip="wine not installed (apt-get install wine64)"
fi
if [ -z "$windows_skip" ]; then
  export WINEDEBUG=-all WINEPREFIX="$PWD/build/windows/wineprefix"
  mkdir -p build/windows
  # A prefix of our own, made once; a resident wineserver saves seconds per test.
  wineboot -i >/dev/null 2>&1 || true
  wineserver -p 2>/dev/null || true
  run_part "windows (MinGW-w64 build under wine)" windows
  wineserver -k 2>/dev/null || true
else
  report+=("windows: SKIPPED, $windows_skip")
fi

echo
echo "=== Summary"
for line in "${report[@]}"; do echo "  $line"; done
if [ -n "$windows_skip" ] && [ "${QX_REQUIRE_WINDOWS:-0}" = 1 ]; then
  echo "  the Windows part is required here but did not run"
  failed=$((failed + 1))
fi
echo "parts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
