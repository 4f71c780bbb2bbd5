#!/usr/bin/env bash
# Sets up, builds and runs every test: once as built, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the libFuzzer
# targets with clang and runs each for a while from the kept corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
(cd build && ctest --output-on-failure -j 2 --timeout 900)

scripts/setup.sh build-asan -DMAVORA_SANITIZE=ON -DMAVORA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j 2 --timeout 900)

# Each fuzzer starts from a copy of its kept corpus: libFuzzer adds what it
# finds to the first folder it is given, and the repository stays as it is.
# A crash, a leak or an over-long run stops the script with the input saved
# in build-fuzz/findings.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMAVORA_FUZZ=ON -DMAVORA_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_dbf_table fuzz_file_list_line fuzz_catalogue_repair
rm -rf build-fuzz/corpus-* build-fuzz/findings
mkdir -p build-fuzz/findings
for pair in dbf_table:dbf file_list_line:filelist catalogue_repair:repair; do
  target=${pair%%:*}
  corpus=${pair#*:}
  cp -r "tests/fuzz/corpus/$corpus" "build-fuzz/corpus-$corpus"
  echo "fuzz_$target: 30 seconds from tests/fuzz/corpus/$corpus"
  build-fuzz/bin/"fuzz_$target" -max_total_time=30 -timeout=25 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 "build-fuzz/corpus-$corpus"
done
