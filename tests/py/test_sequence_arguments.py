"""A sequence argument's items and iterators are let go however its reading
ends: also when the native side runs out of memory copying an item, which
leaves the reading as a C++ exception."""

import importlib.util
import json
import pathlib
import subprocess
import sys
import textwrap

import pytest

_spec = importlib.util.spec_from_file_location("memory_limit", pathlib.Path(__file__).parents[1] / "memory_limit.py")
memory_limit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(memory_limit)

# A str far larger than the room left under the limit: its copy cannot be
# had, whatever else the call allocates first. The references to it, to the
# list holding it and to the list holding that are counted before and after.
CHILD = textwrap.dedent("""
    import json, resource, sys
    from velto_core.html_transform import transform_html
    from velto_core.template_parser import TagRules

    big = "x" * (256 << 20)
    items = [big]
    nested = [items]
    calls = {
        "flat": lambda: TagRules(allowed_slots=items),
        "nested": lambda: TagRules(allowed_attrs=nested),
        "binding": lambda: transform_html("<p>x</p>", items, []),
    }
    counts = lambda: [sys.getrefcount(big), sys.getrefcount(items), sys.getrefcount(nested)]

    def size_now():
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) << 10

    before = counts()
    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    limit = size_now() + (64 << 20)
    resource.setrlimit(resource.RLIMIT_AS, (limit, hard))
    try:
        calls[sys.argv[1]]()
        outcome = "result"
    except MemoryError:
        outcome = "MemoryError"
    resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
    print(json.dumps([outcome, before, counts()]))
""")


@memory_limit.on_linux
@memory_limit.without_sanitizer
@pytest.mark.parametrize("call", ["flat", "nested", "binding"])
def test_items_are_let_go_when_reading_runs_out_of_memory(call):
    done = subprocess.run([sys.executable, "-c", CHILD, call], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-800:]
    outcome, before, after = json.loads(done.stdout)
    assert outcome == "MemoryError"
    assert after == before
