# `make demo` and `make test` set everything up on a fresh machine.
PY := .venv/bin/python
CMAKE := .venv/bin/cmake
BUILD_DIR := build/py312
JOBS ?= $(shell nproc)
# Clones in other folders share ccache entries.
export CCACHE_BASEDIR := $(CURDIR)
BUILD_FLAGS := -Ccmake.define.VELTO_TESTS=ON -Cbuild.verbose=false

.PHONY: setup build demo test pytest cpptest benchbuild typecheck formatcheck format bench asan clean

setup:
	@scripts/setup.sh

build: setup
	@echo "build: compiling velto_core (C++20, $(JOBS) jobs)"
	@CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) $(PY) -m pip install -q --no-build-isolation --no-deps $(BUILD_FLAGS) .

demo: build
	$(PY) examples/demo.py

cpptest: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --output-log ctest.log

# The C++ bench programs, compiled only (not run), so a change that breaks
# one fails the tests; the library objects are the test build's own.
benchbuild: build
	@echo "benchbuild: compiling the C++ bench programs"
	@$(CMAKE) --build $(BUILD_DIR) --target bench_programs -j $(JOBS) >$(BUILD_DIR)/benchbuild.log 2>&1 \
	  || { cat $(BUILD_DIR)/benchbuild.log; echo "benchbuild: a bench program does not compile" >&2; exit 1; }

pytest: build
	$(PY) -m pytest tests

# The stubs against the built module (stubtest), then typed code using them.
typecheck: build
	$(PY) -m mypy.stubtest velto_core
	$(PY) -m mypy --strict --cache-dir build/mypy tests/py/typed_usage.py

# The C++ layout against .clang-format (clang-format 14); `make format` fixes it.
formatcheck: setup
	scripts/format.sh

format: setup
	scripts/format.sh --fix

# Last: whether the JavaScript conformance suite (outside data) was skipped.
test: formatcheck cpptest benchbuild pytest typecheck
	@if grep -q 'js_conformance.*Skipped' $(BUILD_DIR)/ctest.log; then \
	  echo "test: the JavaScript conformance suite did not run (no test262-parser-tests in" \
	    "$${VELTO_TESTDATA:-../shared/testdata}): point VELTO_TESTDATA at the folder that holds it," \
	    "e.g. VELTO_TESTDATA=/path/to/testdata make test"; fi

asan: setup
	scripts/asan.sh

bench: build
	@PY=$(PY) JOBS=$(JOBS) scripts/bench.sh

clean:
	rm -rf build .venv
