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


# argv: the input's name, the Python thread's stack in KiB. The trees stay
# alive until the thread ends, and are freed on the main thread.
SMALL_STACK_CHILD = """
import sys, threading
from velto_core.template_formatter import format_template
from velto_core.template_parser import compile_template, parse_template

def nested(levels, inside, start="<div>"):
    return start * levels + inside + "</div>" * levels

inputs = {
    "elements": nested(1000, "x"),
    "conditions": nested(1000, "x", '<div c-if="a">'),
    "brackets": nested(1000, "{{ " + "(" * 200 + "a" + ")" * 200 + " }}"),
    "operators": nested(1, "{{ " + " + ".join(["a"] * 1000) + " }}"),
    "unary": nested(1, "{{ " + "-" * 997 + "a }}"),
    "f-strings": nested(1, "{{ " + "f'{" * 99 + "a" + "}'" * 99 + " }}"),
    "braces": nested(1, "{{ " + "{" * 199 + "}" * 199 + " }}"),
    "attribute template": nested(999, '<div c-a="' + nested(999, "x") + '"></div>'),
}
page = inputs[sys.argv[1]]
kept = []
outcomes = []

def call(work):
    try:
        kept.append(work())
        outcomes.append("result")
    except MemoryError:
        outcomes.append("MemoryError")
    except Exception as error:  # a refusal: the attribute template's format grows too large
        outcomes.append(type(error).__name__)

def work():
    call(lambda: parse_template(page))
    if outcomes[-1] == "result":
        call(lambda: compile_template(kept[-1]))
    call(lambda: format_template(page))

threading.stack_size(int(sys.argv[2]) << 10)
thread = threading.Thread(target=work)
thread.start()
thread.join()
print(" ".join(outcomes))
"""


@memory_limit.on_linux
@pytest.mark.parametrize("stack_kib", [32, 64, 128])
@pytest.mark.parametrize(
    "name", ["elements", "conditions", "brackets", "operators", "unary", "f-strings", "braces", "attribute template"]
)
def test_the_deepest_inputs_on_a_thread_with_a_small_stack(name, stack_kib):
    """parse_template, compile_template and format_template of each input
    at its limit, on a thread whose stack is far too small for it: each call
    ends in its result (or the formatter's refusal of a text that would grow
    too large) or MemoryError, never in a signal."""
    if "libtsan" in memory_limit.os.environ.get("LD_PRELOAD", ""):
        pytest.skip("ThreadSanitizer's frames make a small thread's own Python frames outgrow it")
    done = subprocess.run(
        [sys.executable, "-c", SMALL_STACK_CHILD, name, str(stack_kib)], capture_output=True, text=True, timeout=120
    )
    outcomes = done.stdout.split()
    assert done.returncode == 0, (done.returncode, done.stderr[-500:])
    refusals = {"TemplateFormatError"} if name == "attribute template" else set()
    assert len(outcomes) == 3 and set(outcomes) <= {"result", "MemoryError"} | refusals, (outcomes, done.stderr[-500:])
