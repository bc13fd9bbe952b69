"""Runs a child Python under an address-space limit: the child (a script
given the limit in MiB as its argument) sets RLIMIT_AS itself once its
input is ready, and prints "result" or "MemoryError"."""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

# Low enough that some runs fail early and some late, each a few times.
LIMITS_MB = [200, 250, 300] * 3

# The child's start: `under_limit(work)` runs `work` under the limit.
PREAMBLE = """
import resource, sys

def under_limit(work):
    limit = int(sys.argv[1]) << 20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    try:
        work()
        print("result")
    except MemoryError:
        print("MemoryError")
"""

on_linux = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="RLIMIT_AS as Linux counts it")
without_sanitizer = pytest.mark.skipif(
    "san.so" in os.environ.get("LD_PRELOAD", ""),
    reason="a sanitizer's shadow memory does not fit under an address-space limit",
)


def run_under(child, limit_mb):
    done = subprocess.run([sys.executable, "-c", child, str(limit_mb)], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout.strip(), done.stderr[-500:]


def assert_result_or_memory_error(child, limits=LIMITS_MB):
    """Every run ends in a result or MemoryError: never a signal, an abort or
    the loader's exit."""
    with ThreadPoolExecutor(max_workers=3) as pool:
        outcomes = list(pool.map(lambda limit: run_under(child, limit), limits))
    for limit, (code, out, err) in zip(limits, outcomes):
        assert code == 0 and out in ("MemoryError", "result"), (limit, code, out, err)
