"""format_template and compile_template of nested templates, by depth:
63 levels against 64 (where the walks once moved to a thread of their own
on every call, several times per format), then 300 and 1,000 (the deepest
accepted), from the main thread, from a Python thread with the default
stack, and from one with a 1 MiB stack (which has no room for the deepest,
so the call runs on one thread with the stack it needs). Prints ms per call
and each depth's time against 63 levels.

Usage: PYTHONPATH=<build>/python python bench/deep_template_bench.py [--runs N]
"""

import argparse
import os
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=30)
    args = parser.parse_args()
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


if __name__ == "__main__":
    main()
