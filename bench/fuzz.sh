#!/usr/bin/env bash
# bench/fuzz.sh [SECONDS] [TARGET...]: builds the parsers of outside input
# with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (Debian packages clang and libfuzzer-14-dev) in build/fuzz, seeds each
# target's corpus from the test fixtures, and runs each target for SECONDS
# (default 300). Not part of CI, which keeps its fixed-seed mutation tests.
# Crashes land in build/fuzz/findings/TARGET/; each one becomes a
# regression test and a fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
shift || true
out=$root/build/fuzz
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
all_targets=(QueryJsonFuzz FilterOptionFuzz ListDocumentFuzz PropertyListFuzz PredicateFuzz ImageHeaderFuzz IccProfileFuzz)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")

# The libraries, instrumented for coverage, built by the project's own build.
cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link -Wno-unknown-warning-option" \
    -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF >/dev/null
cmake --build "$out/build" --target KelModel KelMetadata -j "$(nproc)"

model_libs="$out/build/model/libKelModel.a $(pkg-config --libs icu-uc icu-i18n)"
metadata_libs="$out/build/metadata/libKelMetadata.a $model_libs $(pkg-config --libs \
    libavformat libavcodec libavutil poppler-cpp exiv2 lcms2 libcrypto Qt6Core) -lpthread"

# Seeds: the fixtures the tests use, and small documents of each form.
seed() {
    local target=$1 dir=$out/corpus/$1
    mkdir -p "$dir"
    case $target in
    QueryJsonFuzz)
        printf '%s' '{"filter":{"and":[{"column":"size","op":">","value":10}]},"sort":[{"column":"name"}],"limit":5}' >"$dir/q1"
        printf '%s' '{"filter":{"or":[{"kind":["image","audio"]},{"not":{"column":"name","op":"regex","value":"(a+)+$"}}]}}' >"$dir/q2"
        ;;
    FilterOptionFuzz)
        printf '%s' '{"column":"name","op":"contains","value":"x"}' >"$dir/f1"
        printf '%s' '{"and":[{"column":"date","op":"between","value":"2020-01-01","upper":"2021-01-01"},{"duplicates":true}]}' >"$dir/f2"
        ;;
    ListDocumentFuzz)
        printf '%s' '{"format":"kel.kelvane","version":1,"created":"2024-01-01T00:00:00Z","roots":["/r"],"files":[{"id":1,"root":0,"path":"a/b.txt","kind":"text","values":{"size":3,"name":"b.txt"}}]}' >"$dir/d1"
        ;;
    PropertyListFuzz)
        printf '%s' '<?xml version="1.0"?><plist version="1.0"><dict><key>a</key><array><integer>1</integer><string>x</string><date>2020-01-01T00:00:00Z</date></array></dict></plist>' >"$dir/p1"
        printf 'bplist00\xd1\x01\x02Qa\x10\x01\x08\x0b\x0d\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0f' >"$dir/p2"
        ;;
    PredicateFuzz)
        printf '%s' 'size > 10 AND (name CONTAINS[c] "a\"b" OR NOT fileType == 1)' >"$dir/f1"
        printf '%s' 'ANY tags == x || date >= CAST(100.5, "NSDate") && #size =< 0x10' >"$dir/f2"
        printf '%s' 'name IN {"a", {1, 2.5e3}} AND duplicateGroup != nil AND TRUEPREDICATE' >"$dir/f3"
        ;;
    ImageHeaderFuzz | IccProfileFuzz)
        cp "$root"/metadata/tests/data/* "$dir/" 2>/dev/null || true
        rm -f "$dir"/*.sh
        if [[ $target == IccProfileFuzz ]]; then
            for icc in /usr/share/color/icc/*.icc /usr/share/color/icc/*/*.icc; do
                if [[ -f $icc ]]; then
                    cp "$icc" "$dir/"
                    break
                fi
            done
        fi
        ;;
    esac
    return 0
}

printf '%-20s %12s %8s %s\n' target executions corpus findings
for target in "${targets[@]}"; do
    libs=$model_libs
    [[ $target == PropertyList* || $target == Image* || $target == Icc* ]] && libs=$metadata_libs
    sources=("$root/bench/fuzz/$target.cpp")
    # The profile reader lives in the media module: compiled in directly.
    [[ $target == Icc* ]] && sources+=("$root/media/IccProfile.cpp")
    # So does the filter text parser of the migration.
    [[ $target == Predicate* ]] && sources+=("$root/app/onboarding/PredicateSyntax.cpp")
    # shellcheck disable=SC2086
    clang++ -std=c++20 -g -O1 $sanitizers -fsanitize=fuzzer -I"$root" \
        "${sources[@]}" $libs -o "$out/$target"
    seed "$target"
    findings=$out/findings/$target
    mkdir -p "$findings"
    log=$out/$target.log
    status=0
    "$out/$target" "$out/corpus/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    corpus=$(find "$out/corpus/$target" -type f | wc -l)
    found=$(find "$findings" -type f | wc -l)
    printf '%-20s %12s %8s %s\n' "$target" "$runs" "$corpus" "$found$([[ $status != 0 ]] && echo " (exit $status, see $log)")"
done
