"""format_template of a 150 KB page (and of a 1 MB page written on one line)
under an address-space limit against the same call without one, each in a
fresh process. Under a limit a thread may get no heap of its own (the C
library reserves 64 MB of address space per thread's heap), and then every
allocation it makes is a system call: the formatter's threads do their work
only where they have a heap, so a limit should cost little time. Prints
seconds, the outcome, and the time against no limit.

Usage: PYTHONPATH=<build>/python python bench/format_memory_limit_bench.py [--runs N]
"""

import argparse
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# argv: page ("page" or "one_line"), limit in MiB (0: none), runs.
CHILD = """
import importlib.util, resource, sys, time
spec = importlib.util.spec_from_file_location("template_corpus", sys.argv[4])
corpus = importlib.util.module_from_spec(spec)
spec.loader.exec_module(corpus)
from velto_core.template_formatter import format_template
kind, limit_mb, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = corpus.large_template(150 << 10) if kind == "page" else corpus.one_line_page(1 << 20)
if limit_mb:
    resource.setrlimit(resource.RLIMIT_AS, (limit_mb << 20, limit_mb << 20))
best, outcome = float("inf"), "result"
for _ in range(runs):
    start = time.perf_counter()
    try:
        format_template(text)
    except MemoryError:
        outcome = "MemoryError"
    best = min(best, time.perf_counter() - start)
print(outcome, best)
"""


def run(kind, limit_mb, runs):
    corpus = ROOT / "tests/template_formatter/template_corpus.py"
    done = subprocess.run(
        [sys.executable, "-c", CHILD, kind, str(limit_mb), str(runs), str(corpus)],
        capture_output=True,
        text=True,
        timeout=600,
    )
    if done.returncode != 0:
        return f"exit {done.returncode}", float("nan")
    outcome, seconds = done.stdout.split()
    return outcome, float(seconds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    print(f"{'page':<22} {'limit':>8} {'outcome':>12} {'seconds':>9} {'vs none':>8}")
    for kind, label in (("page", "150 KB page"), ("one_line", "1 MB one-line page")):
        _, free = run(kind, 0, args.runs)
        for limit in (0, 180, 120):
            outcome, seconds = (("result", free) if limit == 0 else run(kind, limit, args.runs))
            name = f"{limit} MB" if limit else "none"
            print(f"{label:<22} {name:>8} {outcome:>12} {seconds:>9.3f} {seconds / free:>7.2f}x")


if __name__ == "__main__":
    main()
