# `make demo` and `make test` set everything up on a fresh machine.
PY := .venv/bin/python
BUILD_DIR := build/py312
JOBS ?= $(shell nproc)
# Clones in other folders share ccache entries.
export CCACHE_BASEDIR := $(CURDIR)
BUILD_FLAGS := -Ccmake.define.VELTO_TESTS=ON -Cbuild.verbose=false

.PHONY: setup build demo test pytest cpptest typecheck bench asan clean

setup:
	@scripts/setup.sh

build: setup
	@echo "build: compiling velto_core (C++20, $(JOBS) jobs)"
	@CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) $(PY) -m pip install -q --no-build-isolation --no-deps $(BUILD_FLAGS) .

demo: build
	$(PY) examples/demo.py

cpptest: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

pytest: build
	$(PY) -m pytest tests

# The stubs against the built module (stubtest), then typed code using them.
typecheck: build
	$(PY) -m mypy.stubtest velto_core
	$(PY) -m mypy --strict --cache-dir build/mypy tests/py/typed_usage.py

test: cpptest pytest typecheck

asan: setup
	scripts/asan.sh

bench: build
	@cmake -S . -B build/bench -G Ninja -DVELTO_PYTHON=OFF -DVELTO_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS) --target velto_json_bench velto_fluent_bench velto_runtime_bench velto_compiler_bench velto_parse_bench velto_value_format_bench velto_template_parse_bench
	@echo "== bench/json"; build/bench/bench/json/velto_json_bench
	@echo "== bench/fluent"; build/bench/bench/fluent/velto_fluent_bench $(PY)
	@echo "== bench/runtime"; build/bench/bench/runtime/velto_runtime_bench $(PY)
	@echo "== bench/compiler"; build/bench/bench/compiler/velto_compiler_bench $(PY)
	@echo "== bench/parse"; build/bench/bench/parse/velto_parse_bench $(PY)
	@echo "== bench/value_format"; build/bench/bench/value_format/velto_value_format_bench $(PY) 20000
	@# validation_bench compares two builds given by hand; see its docstring.
	@for b in bench/*_bench.py; do \
	  [ "$$b" = bench/validation_bench.py ] && continue; \
	  echo "== $$b"; $(PY) $$b || exit 1; \
	done

clean:
	rm -rf build .venv
