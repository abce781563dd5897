#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz, clang) and runs each one for
# SECONDS (default 60) on all cores, or on QX_FUZZ_JOBS processes; then
# reports per target the inputs run, the coverage reached and the findings.
# Each target keeps its growing corpus in build/fuzz/work/TARGET (seeded from
# fuzz/corpus/TARGET). Every finding is shrunk and copied into
# fuzz/regressions/TARGET/, which the test suite replays. Exit status 1 when
# anything was found. QX_FUZZ_TARGETS may name a subset of the targets.
set -u
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${QX_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=${QX_FUZZ_TARGETS:-"reader roundtrip decoders out_of_memory config edits"}
bash scripts/install-deps.sh --fuzz || exit 1

mkdir -p build
echo "=== building the fuzz targets (preset fuzz)"
if ! cmake --preset fuzz >build/fuzz.configure.log 2>&1 ||
   ! cmake --build --preset fuzz -j "$jobs" >build/fuzz.build.log 2>&1; then
  tail -n 40 build/fuzz.configure.log build/fuzz.build.log
  echo "fuzz.sh: the fuzz targets do not build (build/fuzz.*.log)" >&2
  exit 1
fi

# The targets write their files into fresh temporary folders, inside one of
# this run's own in the system's temporary folder ($TMPDIR, else /tmp), removed
# at the end with what inputs that crashed left there.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/qxfuzz.XXXXXX") || exit 1
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

found=0
declare -a report
for target in $targets; do
  binary=build/fuzz/bin/fuzz_$target
  work=build/fuzz/work/$target
  mkdir -p "$work/corpus" "$work/findings" "fuzz/regressions/$target"
  cp -n fuzz/corpus/"$target"/* "$work/corpus/" 2>/dev/null
  dict=fuzz/dict/$target.dict
  [ -f "$dict" ] || dict=fuzz/dict/ini.dict
  echo "=== $target: $seconds s on $jobs processes"
  "$binary" -fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -dict="$dict" \
    -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1
  status=$(grep -E '^#[0-9]+: cov:' "$work/log" | tail -n 1)
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")
  coverage=$(sed -E 's/.* cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 edges, \2 features, corpus \3/' <<<"$status")
  new=0
  for finding in "$work"/findings/*; do
    [ -f "$finding" ] || continue
    name=$(basename "$finding")
    kept=fuzz/regressions/$target/$name
    [ -e "$kept" ] && continue
    new=$((new + 1))
    # One fault tends to give many inputs: the first few are kept and shrunk.
    [ "$new" -gt 5 ] && continue
    cp "$finding" "$kept"
    case $name in
      crash-* | leak-*)
        "$binary" -minimize_crash=1 -max_total_time=30 -exact_artifact_path="$kept.min" "$finding" \
          >"$work/minimize.log" 2>&1 && [ -s "$kept.min" ] && mv "$kept.min" "$kept"
        rm -f "$kept.min" ;;
    esac
  done
  [ "$new" -gt 0 ] && found=$((found + new))
  report+=("$target: ${execs:-?} inputs, ${coverage:-no coverage reported}, $new new finding(s)")
  [ -n "$status" ] || tail -n 20 "$work/log"
done

echo
echo "=== Summary ($seconds s per target)"
for line in "${report[@]}"; do echo "  $line"; done
if [ "$found" -gt 0 ]; then
  echo "findings kept in fuzz/regressions/ (the logs are in build/fuzz/work/*/log); the test suite replays them"
  exit 1
fi
echo "no findings"
