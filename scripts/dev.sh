#!/usr/bin/env bash
# Quick build and test of a few libraries with the Python module, in a build
# folder of its own: scripts/dev.sh <name> <library>... [-- <pytest args>]
#   builds build-<name> with only those libraries, the libraries they build
#   on (CMake follows their DEPS) and the module frame, runs their C++ tests,
#   then pytest on tests/<library>/ for each of them that has Python tests
#   (or on the pytest args given after --) against that build.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; shift
libs=(); while (($#)) && [[ $1 != -- ]]; do libs+=("$1"); shift; done
[[ ${1:-} == -- ]] && shift
pytest_args=("$@")
scripts/setup.sh >/dev/null
# cmake, ctest and ninja come with the build tools in the virtual
# environment (a system cmake may be too old to find the interpreter), and
# cmake takes the interpreter by an absolute path.
export PATH="$PWD/.venv/bin:$PATH"
py=$PWD/.venv/bin/python
only=$(IFS=';'; echo "${libs[*]};py")
build=build-$name
cmake -S . -B "$build" -G Ninja -DPython_EXECUTABLE="$py" -DVELTO_PYTHON=ON -DVELTO_TESTS=ON -DVELTO_ONLY="$only" >/dev/null
cmake --build "$build" -j "${JOBS:-2}"
(cd "$build" && ctest --output-on-failure --no-tests=ignore)
if ((${#pytest_args[@]} == 0)); then
  for lib in "${libs[@]}"; do
    if [[ -n $(find "tests/$lib" -name 'test_*.py' -print -quit 2>/dev/null) ]]; then pytest_args+=("tests/$lib"); fi
  done
fi
if ((${#pytest_args[@]})); then
  PYTHONPATH="$build/python" "$py" -m pytest -q "${pytest_args[@]}"
else
  echo "dev.sh: no Python tests for ${libs[*]}; the C++ tests above are all"
fi
