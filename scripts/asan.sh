#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan in build-asan/ and runs
# the C++ tests and the pytest suite against it: scripts/asan.sh [pytest args]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
py=.venv/bin/python
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython_EXECUTABLE="$py" \
  -DVELTO_TESTS=ON -DVELTO_ASAN=ON >/dev/null
cmake --build build-asan -j "${JOBS:-$(nproc)}"
(cd build-asan && ctest --output-on-failure -j "${JOBS:-$(nproc)}")
# The interpreter itself is not instrumented: preload the runtime, and leave
# leak checking off (CPython keeps much alive until exit).
LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" \
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
PYTHONPATH=build-asan/python "$py" -m pytest -q -p no:cacheprovider "${@:-tests}"
