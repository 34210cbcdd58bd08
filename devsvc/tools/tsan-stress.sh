#!/usr/bin/env bash
# Builds the device-library tests with clang's ThreadSanitizer in build/tsan-devsvc
# and runs them: listeners added and removed from many threads while ports come
# and go, the process ending with the library's threads running, and the platform
# device pieces. Any race report fails the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
flags=-fsanitize=thread
cmake -S . -B build/tsan-devsvc -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELAGOR_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=$flags -DCMAKE_CXX_FLAGS=$flags -DCMAKE_EXE_LINKER_FLAGS=$flags -DCMAKE_SHARED_LINKER_FLAGS=$flags >/dev/null
cmake --build build/tsan-devsvc -j "${JOBS:-4}" --target devsvc_tests devsvc_io_tests platform_device_tests shell_device_id_tests
ctest --test-dir build/tsan-devsvc -j "${JOBS:-4}" --output-on-failure \
  -R 'SerialPortsTest|DeviceEvents|PowerTest|SystemInfoTest|DeviceMsgQueue|DeviceBus|DeviceStreamDriver|DeviceFileMapping|DeviceHiddenWindow|DeviceId|LedTest|KeyboardTest|DisplayTest'
