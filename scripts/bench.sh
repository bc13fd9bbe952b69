#!/usr/bin/env bash
# Runs every benchmark (make bench, after the module is built): the C++
# programs under bench/<name>/ and the Python scripts bench/*_bench.py. A
# bench that fails, or whose program does not build, is named at the end and
# the others still run; a bench whose reference is not installed says so
# itself and carries on.
set -uo pipefail
cd "$(dirname "$0")/.."
py=${PY:-.venv/bin/python}
jobs=${JOBS:-2}
# cmake and ninja come with the build tools in the virtual environment.
[[ -d .venv/bin ]] && export PATH="$PWD/.venv/bin:$PATH"
failed=()
configured=true

echo "== configure build/bench"
cmake -S . -B build/bench -G Ninja -DVELTO_PYTHON=OFF -DVELTO_BENCH=ON >/dev/null || configured=false

run() {
  local label=$1; shift
  echo "== $label"
  "$@" || failed+=("$label")
}

# Builds one bench program, then runs it with the given arguments.
run_program() {
  local name=$1 target=$2; shift 2
  echo "== bench/$name"
  if ! $configured || ! cmake --build build/bench --target "$target" -j "$jobs"; then
    echo "bench/$name: $target does not build" >&2
    failed+=("bench/$name (build)")
    return
  fi
  "build/bench/bench/$name/$target" "$@" || failed+=("bench/$name")
}
run_program json velto_json_bench
run_program fluent velto_fluent_bench "$py"
run_program runtime velto_runtime_bench "$py"
run_program compiler velto_compiler_bench "$py"
run_program catalog_hashing velto_catalog_hashing_bench "$py"
run_program parse velto_parse_bench "$py"
run_program value_format velto_value_format_bench "$py" 20000
# The Python benches that drive a program of their own (pyformat,
# template_parse) find it in build/bench; format_passes is a tool for one
# template at a time (see its CMakeLists.txt). Each is built here so that a
# break is named.
for target in pyformat:velto_pyformat_tool template_parse:velto_template_parse_bench \
  format_passes:velto_format_passes_bench; do
  if ! $configured || ! cmake --build build/bench --target "${target#*:}" -j "$jobs" >/dev/null; then
    echo "bench/${target%%:*}: ${target#*:} does not build" >&2
    failed+=("bench/${target%%:*} (build)")
  fi
done
for b in bench/*_bench.py; do
  # These compare two builds named by hand; their docstrings say how.
  case $b in
    bench/validation_bench.py | bench/value_format_versions_bench.py)
      echo "== $b: skipped, it compares two builds: see its docstring"
      continue
      ;;
  esac
  run "$b" "$py" "$b"
done

if ((${#failed[@]})); then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
echo "bench: every bench ran"
