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


# Child code: `take_address_space(freed)` sets an address-space limit 64 MiB
# above the process's size, takes every byte under it (large blocks first,
# then smaller ones) and gives the last `freed` blocks back; the caller holds
# the list returned until it wants the memory back.
TAKE_ADDRESS_SPACE = """
import os, resource

def take_address_space(freed):
    used = int(open("/proc/self/statm").read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
    limit = used + (64 << 20)
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    hog = []
    for size in (1 << 20, 1 << 16, 1 << 12, 1 << 8, 32):
        try:
            while True:
                hog.append(bytearray(size))
        except MemoryError:
            pass
    del hog[len(hog) - freed:]
    return hog
"""

# Child code: `in_fork(work)` runs `work()` in a forked copy of the process,
# so that each run starts from the same state, and returns what it returned
# (through JSON), or "signal N" when the copy ended in one.
IN_FORK = """
import json, os

def in_fork(work):
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        os.write(write, json.dumps(work()).encode())
        os._exit(0)
    os.close(write)
    with os.fdopen(read, "rb") as pipe:
        data = pipe.read()
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        return f"signal {os.WTERMSIG(status)}"
    return json.loads(data)
"""

# Child code: `outcome(call)` is what `call()` returned, "MemoryError", or
# the type and text of another exception.
OUTCOME = """
def outcome(call):
    try:
        return call()
    except MemoryError:
        return "MemoryError"
    except BaseException as error:
        return f"{type(error).__name__}: {error}"
"""
