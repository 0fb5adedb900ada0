#!/usr/bin/env bash
# Builds the fuzz targets (the gtbin loader, the library host's messages, the front end's reading
# of driver replies) with clang and libFuzzer (apart from the main g++ build) and fuzzes each
# for a bounded time, starting from its committed seed corpus.
# Usage: tools/fuzz.sh [SECONDS (default 20)] [BUILD_DIR (default build-fuzz)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${2:-$top/build-fuzz}
mkdir -p "$build/corpus"

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$top" "$top"/sim-standin/core/*.cpp \
    "$top/tests/sim-standin/fuzz/gtbin_fuzz_target.cpp" -o "$build/gtbin_fuzz"

# New inputs go to the build folder's corpus; the committed seeds are only read.
"$build/gtbin_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    "$build/corpus" "$top/tests/sim-standin/corpus"

# The library host's pipe messages, from their own seeds.
mkdir -p "$build/host-corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$top" "$top"/simhost/host_protocol.cpp "$top"/simhost/host_server.cpp "$top"/loop/picture.cpp \
    "$top/tests/simhost/fuzz/host_message_fuzz_target.cpp" -o "$build/host_message_fuzz"
"$build/host_message_fuzz" -max_total_time="$seconds" -max_len=70000 -timeout=10 \
    -print_final_stats=1 "$build/host-corpus" "$top/tests/simhost/corpus"

# The front end's reading of driver replies, the same way.
mkdir -p "$build/corpus-driver-reply"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$top" "$top/device/driver_reply.cpp" "$top/device/posix_device_link.cpp" \
    "$top/tests/device/fuzz/driver_reply_fuzz_target.cpp" -o "$build/driver_reply_fuzz"
"$build/driver_reply_fuzz" -max_total_time="$seconds" -max_len=1024 -timeout=10 \
    -print_final_stats=1 "$build/corpus-driver-reply" "$top/tests/device/corpus"
