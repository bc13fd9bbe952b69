"""format_template and compile_template of nested templates, by depth:
63 levels against 64 (where the walks once moved to a thread of their own
on every call, several times per format), then 300 and 1,000 (the deepest
accepted), from the main thread, from a Python thread with the default
stack, and from one with a 1 MiB stack (which has no room for the deepest,
so the call runs on one thread with the stack it needs). Prints ms per call
and each depth's time against 63 levels. Then a small template's parse,
compile and format on a thread with a 256 KiB stack against the main thread:
a template that shallow runs in place there, costing about the same.

Usage: PYTHONPATH=<build>/python python bench/deep_template_bench.py [--runs N]
"""

import argparse
import os
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(__file__))
from timing import best_time  # noqa: E402

from velto_core.template_formatter import format_template  # noqa: E402
from velto_core.template_parser import compile_template, parse_template  # noqa: E402

DEPTHS = (63, 64, 300, 1000)


def page(levels):
    """A layout nested `levels` deep, as written: one element per line, each
    with a class, a condition every few levels, and fields at the bottom."""
    lines = []
    levels -= 1  # the fields are the last level
    for i in range(levels):
        condition = f' c-if="show_{i}"' if i % 4 == 3 else ""
        lines.append("  " * i + f'<div class="level-{i}"{condition}>')
    inner = "  " * levels
    lines.append(inner + '<p class="field">{{ user.name }}</p>')
    lines.append(inner + '<span c-for="tag in user.tags">{{ tag.title() }}</span>')
    for i in reversed(range(levels)):
        lines.append("  " * i + "</div>")
    return "\n".join(lines) + "\n"


def timed_on_thread(work, runs, stack):
    """best_time of `work`, run on a new Python thread with a stack of
    `stack` bytes (0: the default)."""
    result = []
    previous = threading.stack_size(stack)
    try:
        thread = threading.Thread(target=lambda: result.append(best_time(work, runs)))
        thread.start()
        thread.join()
    finally:
        threading.stack_size(previous)
    return result[0]


SMALL = """<div class="card" c-if="user">
  <p class="name">{{ user.name }}</p>
</div>
"""


def small_on_small_stack(runs):
    """The small template's calls on a 256 KiB thread against the main thread.
    Run first in a process of its own: the C library hands a new thread the
    cached stack of an ended one up to 4 times larger than asked for."""
    tree = parse_template(SMALL)
    calls = (
        ("parse", lambda: parse_template(SMALL)),
        ("compile", lambda: compile_template(tree)),
        ("format", lambda: format_template(SMALL)),
    )
    print()
    print(f"{'small template':<10} {'main thread':>14} {'256 KiB thread':>16}   ratio")
    for name, work in calls:
        here = best_time(work, runs * 10)
        small = timed_on_thread(work, runs * 10, 256 << 10)
        print(f"{name:<14} {here * 1e6:>10.1f} us {small * 1e6:>13.1f} us   {small / here:.2f}x")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--small", action="store_true", help="only the small template's rows")
    args = parser.parse_args()
    if args.small:
        small_on_small_stack(args.runs)
        return
    pages = {depth: page(depth) for depth in DEPTHS}
    trees = {depth: parse_template(text) for depth, text in pages.items()}
    places = (("main thread", 0, False), ("thread, default stack", 0, True), ("thread, 1 MiB stack", 1 << 20, True))
    print(f"{'call':<10} {'where':<24}" + "".join(f"{d:>9} lv" for d in DEPTHS) + "   64/63")
    for call in ("format", "compile"):
        for where, stack, threaded in places:
            times = {}
            for depth in DEPTHS:
                work = (lambda d=depth: format_template(pages[d])) if call == "format" else (
                    lambda d=depth: compile_template(trees[d]))
                times[depth] = timed_on_thread(work, args.runs, stack) if threaded else best_time(work, args.runs)
            cells = "".join(f"{times[d] * 1e3:>9.2f} ms" for d in DEPTHS)
            print(f"{call:<10} {where:<24}{cells}   {times[64] / times[63]:.2f}x")
    sys.stdout.flush()
    subprocess.run([sys.executable, __file__, "--small", "--runs", str(args.runs)], check=True)


if __name__ == "__main__":
    main()
