#!/bin/bash
# Fuzzes RTF with libFuzzer (clang from Debian), starting from the RTF fixtures of
# the tests and the inputs kept in tests/data/rtf_cases. Two targets: "read" (the
# reader, its document stored and read back natively) and "roundtrip" (read,
# written as RTF and read again: the same text and table shapes).
# Usage: scripts/fuzz_rtf.sh [seconds, default 60] [read|roundtrip, default read] [libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=fuzz_rtf
[ "${2:-read}" = roundtrip ] && TARGET=fuzz_rtf_roundtrip
OUT=build/$TARGET
mkdir -p "$OUT/corpus"
cp tests/data/*.rtf tests/data/rtf_cases/*.rtf "$OUT/corpus/"
MOC=/usr/lib/qt6/libexec/moc
[ -x "$MOC" ] || MOC=/usr/lib/qt6/bin/moc
"$MOC" Platform/RichText/RichDocument.h -o "$OUT/moc_RichDocument.cpp"
FLAGS=$(pkg-config --cflags --libs Qt6Gui)
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -IPlatform -IPlatform/RichText \
  "tests/fuzz/$TARGET.cpp" Platform/RichText/RtfReader.cpp Platform/RichText/RtfWriter.cpp Platform/RichText/RichDocument.cpp \
  Platform/RichText/RichLimits.cpp Platform/RichText/NativeStream.cpp Platform/RichText/TableLooks.cpp Platform/RichText/RichDump.cpp \
  "$OUT/moc_RichDocument.cpp" $FLAGS -o "$OUT/$TARGET"
"$OUT/$TARGET" -max_total_time="${1:-60}" -max_len=65536 -timeout=10 -artifact_prefix="$OUT/" "${@:3}" "$OUT/corpus"
