#!/usr/bin/env bash
# Builds the formatter, the catalog compiler and the libraries they need with
# ThreadSanitizer in build-tsan/, with every input verified on several
# threads (the size from which the formatter spreads its work set to 0), then
# runs the formatter's C++ tests, its pytest suite and a sweep of generated
# templates against it, and the compiler's threaded C++ and pytest tests
# (catalog checks, output checks, background hashing, bundle loading, worker
# threads, lists joined on many threads). Any report fails the run: scripts/tsan.sh [TEMPLATES [SEED]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
py=.venv/bin/python
build=build-tsan
flags=-fsanitize=thread
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython_EXECUTABLE="$py" -DVELTO_PYTHON=ON \
  -DVELTO_TESTS=ON -DVELTO_FORMAT_CONCURRENT_SIZE=0 "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" \
  "-DCMAKE_SHARED_LINKER_FLAGS=$flags" "-DCMAKE_MODULE_LINKER_FLAGS=$flags" \
  -DVELTO_ONLY="template_parser;pyast;safe_eval;js;pyformat;crypto;json;template_formatter;platform;i18n;py" >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target velto_template_formatter_tests velto_i18n_tests velto_crypto_tests \
  velto_platform_tests _core velto_dev_package
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
"$build/velto_template_formatter_tests" --gtest_brief=1
"$build/velto_platform_tests" --gtest_brief=1
"$build/velto_crypto_tests" --gtest_brief=1
"$build/velto_i18n_tests" --gtest_brief=1 \
  --gtest_filter='CatalogCache*:CompileDocument*:CompileDriver*:CompilerState*:EndToEndCompile*:OutputCheckQueue*:LoadCompiledArtifact*:ListPiecesAcrossThreads*'
# The interpreter itself is not instrumented: preload the runtime.
export LD_PRELOAD="$(gcc -print-file-name=libtsan.so)"
# pytest captures only Python's streams: a report, written to the process's
# stderr, would otherwise go down with the run it ends.
PYTHONPATH="$build/python" "$py" -m pytest -q -p no:cacheprovider --capture=sys tests/template_formatter
PYTHONPATH="$build/python" "$py" -m pytest -q -p no:cacheprovider --capture=sys tests/i18n/test_i18n_threads.py \
  tests/i18n/test_large_selects.py tests/i18n/test_link_units.py tests/i18n/test_hashing.py
PYTHONPATH= "$py" scripts/format_sweep.py "$build/python" "${1:-300}" "${2:-7}"
