#!/usr/bin/env bash
# run.sh BUILD SECONDS [TARGET...]: runs each fuzz target of BUILD (all when none are named)
# for SECONDS, after replaying the inputs of its earlier findings (fuzz/regressions/TARGET).
# One line a target: "fuzz NAME: N runs, ...". Exits 1 when any target found a crash, a leak,
# a timeout or an out-of-memory; its input is kept under BUILD/fuzz-findings/.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"; seconds="$2"; shift 2
corpus="${OMBRELT_CORPUS_DIR:-$here/../../shared/corpus}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(gif_reader lzw view_loader compress compress_lossy bmp_import jpeg_import langfile strlist)
  [ -x "$build/bin/fuzz_pal" ] && targets+=(pal)
fi

# Seeds: the files of the shared corpus a target reads, small enough to mutate quickly.
seed_files() {
  case "$1" in
    gif_reader|view_loader|compress|compress_lossy) find "$corpus" -name '*.gif' -size -64k ;;
    lzw) find "$corpus/lzw" -name '*.giflzw' -size -64k ;;
    bmp_import) find "$corpus" -name '*.bmp' -size -512k ;;
    jpeg_import) find "$corpus" \( -name '*.jpeg' -o -name '*.jpg' \) -size -512k ;;
    langfile) ls "$build"/bin/Res*.dll; ls "$here"/../resources/lang/*.txt ;;
    strlist) [ -d "$here/seeds/strlist" ] && find "$here/seeds/strlist" -type f ;;
    pal) find "$here/seeds/pal" "$corpus" -iname '*.pal' -size -64k 2>/dev/null ;;
  esac
}
uses_dict() { case "$1" in gif_reader|view_loader|compress|compress_lossy) return 0 ;; esac; return 1; }

status=0
mkdir -p "$build/fuzz-findings" "$build/fuzz-logs"
for t in "${targets[@]}"; do
  bin="$build/bin/fuzz_$t"
  log="$build/fuzz-logs/$t.log"
  if [ ! -x "$bin" ]; then echo "fuzz $t: not built"; status=1; continue; fi
  work="$build/fuzz-corpus/$t"; seeds="$build/fuzz-seeds/$t"
  mkdir -p "$work"; rm -rf "$seeds"; mkdir -p "$seeds"
  seed_files "$t" | while read -r f; do [ -f "$f" ] && cp "$f" "$seeds/$(echo "$f" | md5sum | cut -c1-12)-$(basename "$f")"; done
  opts=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1
        -artifact_prefix="$build/fuzz-findings/$t-")
  uses_dict "$t" && opts+=(-dict="$here/gif.dict")
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export QT_QPA_PLATFORM=offscreen
  # Earlier findings first: each must now pass.
  regress="$here/regressions/$t"
  if [ -d "$regress" ] && [ -n "$(ls -A "$regress")" ]; then
    if ! "$bin" "${opts[@]}" "$regress"/* > "$log.regressions" 2>&1; then
      echo "fuzz $t: FAILED on an earlier finding (see $log.regressions)"; status=1; continue
    fi
  fi
  start=$(date +%s%N)
  "$bin" "${opts[@]}" -max_total_time="$seconds" "$work" "$seeds" > "$log" 2>&1
  rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  inputs=$(ls "$work" | wc -l)
  line=$(printf 'fuzz %s: %s runs, %d.%d s, coverage %s, corpus %s inputs, peak %s MB' "$t" "${runs:-0}" $((ms / 1000)) $((ms % 1000 / 100)) "${cov:-?}" "$inputs" "${rss:-?}")
  if [ $rc -eq 0 ]; then
    echo "$line, no findings"
  else
    kind=crash
    grep -q 'ERROR: LeakSanitizer' "$log" && kind=leak
    grep -q 'ERROR: libFuzzer: timeout' "$log" && kind=timeout
    grep -qE 'ERROR: libFuzzer: (out-of-memory|malloc)' "$log" && kind=out-of-memory
    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | sed 's/Test unit written to //')
    echo "$line, FAILED: $kind, input ${artifact:-?} (log $log)"
    status=1
  fi
done
exit $status
