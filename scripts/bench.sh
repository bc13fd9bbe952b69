#!/usr/bin/env bash
# Runs every benchmark (make bench, after the module is built): the C++
# programs under bench/<name>/ and the Python scripts bench/*_bench.py. A
# bench that fails is named at the end and the others still run; a bench
# whose reference is not installed says so itself and carries on.
set -uo pipefail
cd "$(dirname "$0")/.."
py=${PY:-.venv/bin/python}
jobs=${JOBS:-2}
failed=()

cmake -S . -B build/bench -G Ninja -DVELTO_PYTHON=OFF -DVELTO_BENCH=ON >/dev/null || exit 1
cmake --build build/bench -j "$jobs" || exit 1

run() {
  local label=$1; shift
  echo "== $label"
  "$@" || failed+=("$label")
}
progs=build/bench/bench
run bench/json "$progs/json/velto_json_bench"
run bench/fluent "$progs/fluent/velto_fluent_bench" "$py"
run bench/runtime "$progs/runtime/velto_runtime_bench" "$py"
run bench/compiler "$progs/compiler/velto_compiler_bench" "$py"
run bench/parse "$progs/parse/velto_parse_bench" "$py"
run bench/value_format "$progs/value_format/velto_value_format_bench" "$py" 20000
for b in bench/*_bench.py; do
  # validation_bench compares two builds given by hand; see its docstring.
  [[ $b == bench/validation_bench.py ]] && continue
  run "$b" "$py" "$b"
done

if ((${#failed[@]})); then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
