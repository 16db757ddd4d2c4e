#!/bin/bash
# Fuzzes the native stream reader with libFuzzer (clang from Debian), starting
# from the stored page fixture, the inputs that once found faults and the
# payloads kept as hex text in tests/data/native_seeds. A slow or
# memory-hungry input counts as a fault (-timeout, -rss_limit_mb).
# Usage: scripts/fuzz_native.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=build/fuzz-native
mkdir -p "$OUT/corpus"
cp tests/data/native_cases/* "$OUT/corpus/"
for v in 1 2; do tail -c +25 tests/data/native_v$v.wpd > "$OUT/corpus/native_v$v.payload"; done
for f in tests/data/native_seeds/*.hex; do xxd -r -p "$f" > "$OUT/corpus/$(basename "$f" .hex).payload"; done
MOC=/usr/lib/qt6/libexec/moc
[ -x "$MOC" ] || MOC=/usr/lib/qt6/bin/moc
"$MOC" Platform/RichText/RichDocument.h -o "$OUT/moc_RichDocument.cpp"
FLAGS=$(pkg-config --cflags --libs Qt6Gui)
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -IPlatform -IPlatform/RichText -Itests/fuzz \
  tests/fuzz/fuzz_native.cpp Platform/RichText/RichDocument.cpp Platform/RichText/RichLimits.cpp Platform/RichText/NativeStream.cpp \
  Platform/RichText/TableLooks.cpp Platform/RichText/RichDump.cpp "$OUT/moc_RichDocument.cpp" \
  $FLAGS -o "$OUT/fuzz_native"
"$OUT/fuzz_native" -max_total_time="${1:-60}" -max_len=65536 -timeout=5 -rss_limit_mb=1024 \
  -artifact_prefix="$OUT/" "$OUT/corpus"
