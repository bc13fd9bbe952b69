#!/usr/bin/env bash
# Builds the formatter with every replayed plan checked against a fresh walk
# (VELTO_CHECK_REPLAY: a difference aborts) in build-check-replay/, runs the
# formatter's C++ tests and pytest suite against it, then formats generated
# templates, their mangled forms, joined pages and random mutations:
#   scripts/check_replay.sh [TEMPLATES [SEED]]
# With REFERENCE=path/to/a/python/dir of another build, also prints the
# digest of every result from both, which must be equal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
py=.venv/bin/python
build=build-check-replay
cmake -S . -B "$build" -G Ninja -DPython_EXECUTABLE="$py" -DVELTO_PYTHON=ON -DVELTO_TESTS=ON \
  -DVELTO_CHECK_REPLAY=ON -DVELTO_ONLY="template_parser;pyast;safe_eval;js;pyformat;crypto;json;template_formatter;py" \
  >/dev/null
cmake --build "$build" -j "${JOBS:-2}"
"$build/velto_template_formatter_tests" --gtest_brief=1
PYTHONPATH="$build/python" "$py" -m pytest -q tests/template_formatter
count=${1:-1000}
seed=${2:-7}
PYTHONPATH= "$py" scripts/format_sweep.py "$build/python" "$count" "$seed"
if [[ -n ${REFERENCE:-} ]]; then PYTHONPATH= "$py" scripts/format_sweep.py "$REFERENCE" "$count" "$seed"; fi
