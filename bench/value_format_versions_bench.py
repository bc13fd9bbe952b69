"""The value formatting methods per call, one build against another.

Two builds of the module (a folder holding `velto_core` each, such as
build/py312/python; build the older commit in a worktree of its own) run the calls of value_format_bench.py, each build in fresh processes
and the two in turns, so a drift in machine speed slows both alike.
Printed per method: microseconds per call of each and the ratio new / old
(best of ROUNDS). With --instructions, the instructions executed inside
the method's C++ entry per call instead, counted by callgrind (needs
valgrind): load-independent, so a small change shows on a busy machine.

    .venv/bin/python bench/value_format_versions_bench.py \
        --old ../old/build/py312/python --new build/py312/python [--instructions]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = 3
METHODS = ["format_date", "format_time", "format_datetime", "format_list", "format_number", "format_percent",
           "format_currency", "format_unit", "format_relative_time"]


def worker(names, calls, timed):
    """Runs in the child: warms every method, then makes `calls` calls of each."""
    sys.path.insert(0, HERE)
    import value_format_bench as vfb  # noqa: PLC0415 - needs the chosen build on the path

    catalog = vfb.compiled_catalog()
    args = vfb.cases(vfb.random.Random(26), 997)
    ours = vfb.our_calls(catalog)
    result = {}
    for name in names:
        method, make = ours[name]
        tuples = [make(a) for a in args]
        for a in tuples:
            method(*a)  # builds the formatters a cold call would
        batch = [tuples[i % len(tuples)] for i in range(calls)]
        if timed:
            result[name] = vfb.per_call(method, batch)
        else:
            for a in batch:
                method(*a)
            result[name] = 0.0
    print(json.dumps(result))


def child(build, names, calls, timed, prefix=()):
    env = dict(os.environ, PYTHONPATH=os.path.abspath(build))
    command = [*prefix, sys.executable, os.path.abspath(__file__), "--worker", "--only", ",".join(names),
               "--calls", str(calls)]
    if timed:
        command.append("--timed")
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def instructions(build, name, calls):
    """Instructions inside the method's C++ entry for `calls` calls beyond the warm-up."""
    counts = []
    with tempfile.TemporaryDirectory() as folder:
        for n in (calls, 2 * calls):
            out_file = os.path.join(folder, f"{n}.out")
            prefix = ("valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                      f"--toggle-collect=velto::py::compiled_catalog_{name}(*")
            child(build, [name], n, False, prefix)
            with open(out_file, encoding="utf-8") as f:
                totals = [line for line in f if line.startswith(("totals:", "summary:"))]
            counts.append(int(totals[-1].split()[1]))
    if counts[0] == 0:
        sys.exit(f"no instructions counted in {build}: is it the folder that holds velto_core?")
    return (counts[1] - counts[0]) / calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--old", help="folder holding the older build's velto_core")
    parser.add_argument("--new", help="folder holding the newer build's velto_core")
    parser.add_argument("--only", help="comma-separated method names")
    parser.add_argument("--calls", type=int, help="calls per method (100,000 timed; 2,000 counted)")
    parser.add_argument("--instructions", action="store_true", help="count instructions with callgrind")
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--timed", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    names = METHODS if not options.only else [n.strip() for n in options.only.split(",")]
    if options.worker:
        worker(names, options.calls, options.timed)
        return
    if not options.old or not options.new:
        parser.error("--old and --new are required")

    if options.instructions:
        calls = options.calls or 2000
        jobs = [(build, name) for name in names for build in (options.old, options.new)]
        with ThreadPoolExecutor(max_workers=2) as pool:
            counted = list(pool.map(lambda job: instructions(job[0], job[1], calls), jobs))
        print(f"instructions per call inside the C++ entry (callgrind, {calls} calls beyond the warm-up)")
        print(f"{'method':<24} {'old':>10} {'new':>10} {'new/old':>9}")
        for i, name in enumerate(names):
            old, new = counted[2 * i], counted[2 * i + 1]
            print(f"{name:<24} {old:10.0f} {new:10.0f} {new / old:8.3f}x")
        return

    calls = options.calls or 100_000
    best = {build: {name: float("inf") for name in names} for build in (options.old, options.new)}
    for _ in range(ROUNDS):
        for build in (options.old, options.new):
            for name, seconds in child(build, names, calls, True).items():
                best[build][name] = min(best[build][name], seconds)
    print(f"microseconds per call through Python, best of {ROUNDS} turns of {calls} calls")
    print(f"{'method':<24} {'old':>9} {'new':>9} {'new/old':>9}")
    for name in names:
        old, new = best[options.old][name], best[options.new][name]
        print(f"{name:<24} {old * 1e6:9.3f} {new * 1e6:9.3f} {new / old:8.3f}x")


if __name__ == "__main__":
    main()
