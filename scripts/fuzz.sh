#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in their own build folder, makes their seed
# corpora (the official samples of ../shared/schemas when they are there, and
# the small seeds of fuzz/seeds) and runs each target for a bounded time.
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS_PER_TARGET]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-fuzz}")"
seconds="${2:-30}"
jobs="${JOBS:-2}"
# Builds of other clones of the repository (CI's among them) share the
# compiler cache: paths are taken relative to the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DKELVO_BUILD_FUZZ=ON -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_BENCH=OFF -DKELVO_WERROR=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j "$jobs"

# Seed corpora, made anew at every run from what the repository and ../shared hold.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{reader,pretty_printer,configuration,values,query_params,markup_bounds}
samples="$root/../shared/schemas"
if [ -d "$samples" ]; then
  # Samples of several generations share names: each is copied under its path.
  while IFS= read -r -d '' sample; do
    name="$(echo "${sample#"$samples"/}" | tr '/' '_')"
    cp "$sample" "$seeds/pretty_printer/$name"
    cp "$sample" "$seeds/markup_bounds/$name"
    case "$sample" in */data/*) ;; *) cp "$sample" "$seeds/reader/$name" ;; esac
  done < <(find "$samples" -path '*samples-*' -name '*.xml' -print0)
else
  echo "note: no ../shared/schemas beside the repository: the official samples are not among the seeds"
fi
cp "$root"/fuzz/seeds/answers/* "$seeds/reader/"
cp "$root"/fuzz/seeds/answers/* "$root"/fuzz/seeds/markup/* "$seeds/pretty_printer/"
cp "$root"/fuzz/seeds/answers/* "$root"/fuzz/seeds/markup/* "$seeds/markup_bounds/"
cp "$root"/fuzz/seeds/configuration/* "$root"/examples/configuration/*.config "$seeds/configuration/"
cp "$root"/fuzz/seeds/query_params/* "$seeds/query_params/"
# The value parsers: the first byte chooses the parser (see fuzz/values.cpp).
value=0
for text in '\000-12.3400' '\0011999-12-31T23:59:59.999+01:00' '\0022024-02-29' \
            '\0032024-01-01T10:00:00.000Z' '\004AAEC AwQ=' '\005 true ' '\006-2147483648' '\007 OUTBOUND' '\010 x '; do
  printf "$text" >"$seeds/values/seed$value"
  value=$((value + 1))
done

failed=()
run() {
  local target="$1" corpus="$build/corpus/$1"
  shift
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  if ! (cd "$build" && "./fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=0 "$@" "$corpus" >"$build/fuzz_$target.log" 2>&1); then
    echo "fuzz_$target found a fault:"
    tail -n 40 "$build/fuzz_$target.log"
    failed+=("$target")
  else
    grep -E '^(Done|#[0-9]+ *DONE)' "$build/fuzz_$target.log" | tail -n 1 || true
  fi
}
run message_reader -dict="$root/fuzz/xml.dict" "$seeds/reader"
run pretty_printer -dict="$root/fuzz/xml.dict" "$seeds/pretty_printer"
run markup_bounds -dict="$root/fuzz/xml.dict" "$seeds/markup_bounds"
run configuration -dict="$root/fuzz/xml.dict" "$seeds/configuration"
run query_params -dict="$root/fuzz/xml.dict" "$seeds/query_params"
run values "$seeds/values"

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build, logs in $build/fuzz_*.log)"
  exit 1
fi
echo "fuzzing found no fault"
