"""Deep templates take the stack their depth needs, once per call: on the
calling thread where its stack has the room, else on one thread with such a
stack. Under an address-space limit that leaves 160 MB above the process's
size, every accepted depth compiles and formats from the main thread and
from a Python thread started under the limit; from a thread whose stack is
too small for the depth, the call ends in its result or MemoryError, never
in a signal."""

import importlib.util
import pathlib
import subprocess
import sys

import pytest

_spec = importlib.util.spec_from_file_location("memory_limit", pathlib.Path(__file__).parents[1] / "memory_limit.py")
memory_limit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(memory_limit)

# argv: levels, where ("main" or "thread"), room in MiB above the size (0:
# no limit), the Python thread's stack in bytes (0: the default).
CHILD = """
import resource, sys, threading
from velto_core.template_formatter import format_template
from velto_core.template_parser import compile_template, parse_template

levels, where, room, stack = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
page = "<div>" * int(levels) + "x" + "</div>" * int(levels)
slot = ["no outcome"]

def work():
    try:
        compile_template(parse_template(page))
        format_template(page)
        slot[0] = "result"
    except MemoryError:
        slot[0] = "MemoryError"

def size_now():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) << 10

threading.stack_size(stack)
if room:
    limit = size_now() + (room << 20)
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
if where == "main":
    work()
else:
    thread = threading.Thread(target=work)
    thread.start()
    thread.join()
print(slot[0])
"""


def run_child(levels, where, room, stack=0):
    done = subprocess.run(
        [sys.executable, "-c", CHILD, str(levels), where, str(room), str(stack)],
        capture_output=True,
        text=True,
        timeout=120,
    )
    return done.returncode, done.stdout.strip(), done.stderr[-500:]


@memory_limit.on_linux
@memory_limit.without_sanitizer
@pytest.mark.parametrize("where", ["main", "thread"])
@pytest.mark.parametrize("levels", [64, 300, 1000])
def test_deep_templates_compile_and_format_with_160_mb_left(levels, where):
    assert run_child(levels, where, 160)[:2] == (0, "result")


@memory_limit.on_linux
@pytest.mark.parametrize("room", [0, 8, 40, 160])
def test_a_thread_with_a_small_stack_gets_a_result_or_memory_error(room):
    preloaded = memory_limit.os.environ.get("LD_PRELOAD", "")
    if room and "san.so" in preloaded:
        pytest.skip("a sanitizer's shadow memory does not fit under an address-space limit")
    if "libtsan" in preloaded:
        pytest.skip("ThreadSanitizer's frames make a parse and the freeing of its tree outgrow 1 MiB")
    code, out, err = run_child(900, "thread", room, 1 << 20)
    expected = ("result",) if room == 0 else ("result", "MemoryError")
    assert code == 0 and out in expected, (code, out, err)
