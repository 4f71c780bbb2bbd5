#!/bin/sh
# mavora-cli list --files against iconv -f cp1250 -t utf-8 over main.dbt, in
# the same run (goal: list --files at least as fast, ratio at most 1), and
# the plain list (one line a disc) beside it.
#
#   bench/list_files.sh [BUILD [DISCS LINES]]   (default build/, 5000 x 2000)
#
# The catalogue is generated once under the temporary folder by
# bench_gen_catalogue and reused, as the other benchmarks keep theirs. Each command runs three times after one
# warming run; the best wall time of each is compared, and the best CPU time
# (user + system) as well, which a busy machine disturbs less.
set -eu
build=${1:-build}
discs=${2:-5000}
lines=${3:-2000}
# The folder the other benchmarks cache the same catalogue in.
dir=${TMPDIR:-/tmp}/mavora-bench-${discs}x${lines}
if [ ! -f "$dir/complete" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    "$build/bin/bench_gen_catalogue" "$dir" "$discs" "$lines"
    echo generated > "$dir/complete"
fi
echo "catalogue $dir: main.dbf $(stat -c %s "$dir/main.dbf") bytes, main.dbt $(stat -c %s "$dir/main.dbt") bytes"

# best NAME COMMAND...: prints "wall cpu", the best of three runs.
best() {
    "$@" > /dev/null
    bw=999999; bc=999999
    for run in 1 2 3; do
        t=$( { /usr/bin/time -f "%e %U %S" "$@" > /dev/null; } 2>&1 | tail -n 1)
        w=$(echo "$t" | awk '{print $1}')
        c=$(echo "$t" | awk '{print $2 + $3}')
        bw=$(awk -v a="$bw" -v b="$w" 'BEGIN { print (b < a) ? b : a }')
        bc=$(awk -v a="$bc" -v b="$c" 'BEGIN { print (b < a) ? b : a }')
    done
    echo "$bw $bc"
}

iconv_t=$(best iconv -f cp1250 -t utf-8 "$dir/main.dbt")
files_t=$(best "$build/bin/mavora-cli" list "$dir" --files)
list_t=$(best "$build/bin/mavora-cli" list "$dir")
echo "iconv over main.dbt: ${iconv_t% *} s wall, ${iconv_t#* } s CPU"
echo "list --files:        ${files_t% *} s wall, ${files_t#* } s CPU, $("$build/bin/mavora-cli" list "$dir" --files | wc -c) bytes"
echo "list:                ${list_t% *} s wall, ${list_t#* } s CPU, $("$build/bin/mavora-cli" list "$dir" | wc -c) bytes"
awk -v f="${files_t% *}" -v i="${iconv_t% *}" -v fc="${files_t#* }" -v ic="${iconv_t#* }" \
    'BEGIN { printf "list --files / iconv = %.2f wall, %.2f CPU (goal: at most 1)\n", f / i, (ic > 0 ? fc / ic : 0) }'
