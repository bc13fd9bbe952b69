"""Under an address-space limit every entry point ends in its result or in
MemoryError, wherever it is called: on the main thread, on a Python thread
that never called the module, while another thread allocates, and as the
first call on a thread once the heap is exhausted. Never an abort, a
terminate or a signal. Each call runs in a child process
(memory_pressure_child.py), at a few amounts of room above the child's size
so that the call runs out early, late or not at all."""

import os
import pathlib
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import velto_core._core

CHILD = pathlib.Path(__file__).with_name("memory_pressure_child.py")

# Room in MiB above the prepared child's size; from none to about what the
# call needs at its peak.
ROOMS = {
    "parse": (1, 4, 16),
    "compile": (2, 8, 32),
    "format": (8, 64, 160),
    "deep_parse": (0, 2),
    "deep_compile": (8, 100),
    "deep_format": (8, 100),
    "catalog": (8, 64, 200),
    "number": (0, 1, 8),
    "list": (0, 1),
    "message": (0, 1, 8),
    "text_catalog": (0, 1),
    "safe_eval": (0, 1),
    "transform_html": (0, 1),
}
# Calls that spread their work over threads of their own.
THREADED = ("parse", "compile", "format", "catalog")

CASES = (
    [(entry, "main", rooms) for entry, rooms in ROOMS.items()]
    # A thread started under the limit needs room for its stack first.
    + [(entry, "thread", tuple(room + 4 for room in rooms)) for entry, rooms in ROOMS.items()]
    + [(entry, "busy", ROOMS[entry]) for entry in THREADED]
    + [(entry, "exhausted", (64,)) for entry in ROOMS]
)

pytestmark = [
    pytest.mark.skipif(not sys.platform.startswith("linux"), reason="RLIMIT_AS as Linux counts it"),
    pytest.mark.skipif(
        "san.so" in os.environ.get("LD_PRELOAD", ""),
        reason="a sanitizer's shadow memory does not fit under an address-space limit",
    ),
]


def run_child(entry, way, room):
    env = dict(os.environ)
    if way == "exhausted":
        # Python's small objects from the same heap: taking everything leaves
        # no block of any size.
        env["PYTHONMALLOC"] = "malloc"
    done = subprocess.run(
        [sys.executable, str(CHILD), entry, way, str(room)], capture_output=True, text=True, timeout=300, env=env
    )
    return done.returncode, done.stdout.strip(), done.stderr[-800:]


@pytest.mark.parametrize(("entry", "way", "rooms"), CASES, ids=[f"{e}-{w}" for e, w, _ in CASES])
def test_every_call_ends_in_its_result_or_memory_error(entry, way, rooms):
    with ThreadPoolExecutor(max_workers=len(rooms)) as pool:
        outcomes = list(pool.map(lambda room: run_child(entry, way, room), rooms))
    for room, (code, out, err) in zip(rooms, outcomes):
        assert (code, out in ("result", "MemoryError")) == (0, True), (room, code, out, err)


def test_the_module_registers_no_thread_storage_destructors():
    """A thread-local with a destructor registers it on a thread's first use,
    and the C library aborts when that registration cannot allocate; the
    module's own thread-local block stays small enough for the check that
    makes a thread ready (thread_storage.h)."""
    library = velto_core._core.__file__
    if shutil.which("nm") is None or shutil.which("readelf") is None:
        pytest.skip("binutils (nm, readelf) not installed")
    undefined = subprocess.run(["nm", "-D", "--undefined-only", library], capture_output=True, text=True, check=True)
    assert "__cxa_thread_atexit" not in undefined.stdout
    headers = subprocess.run(["readelf", "-lW", library], capture_output=True, text=True, check=True).stdout
    tls = [line.split() for line in headers.splitlines() if line.split()[:1] == ["TLS"]]
    assert all(int(fields[5], 16) <= 512 for fields in tls), tls
