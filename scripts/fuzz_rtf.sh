#!/bin/bash
# Fuzzes the RTF reader with libFuzzer (clang from Debian), starting from the RTF
# fixtures of the tests and the inputs kept in tests/data/rtf_cases. Usage: scripts/fuzz_rtf.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=build/fuzz
mkdir -p "$OUT/corpus"
cp tests/data/*.rtf tests/data/rtf_cases/*.rtf "$OUT/corpus/"
MOC=/usr/lib/qt6/libexec/moc
[ -x "$MOC" ] || MOC=/usr/lib/qt6/bin/moc
"$MOC" Platform/RichText/RichDocument.h -o "$OUT/moc_RichDocument.cpp"
FLAGS=$(pkg-config --cflags --libs Qt6Gui)
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -IPlatform -IPlatform/RichText \
  tests/fuzz/fuzz_rtf.cpp Platform/RichText/RtfReader.cpp Platform/RichText/RichDocument.cpp Platform/RichText/RichLimits.cpp \
  Platform/RichText/NativeStream.cpp Platform/RichText/TableLooks.cpp Platform/RichText/RichDump.cpp "$OUT/moc_RichDocument.cpp" \
  $FLAGS -o "$OUT/fuzz_rtf"
"$OUT/fuzz_rtf" -max_total_time="${1:-60}" -max_len=65536 -timeout=10 "$OUT/corpus"
