"""What `import velto_core` costs a process: `python -c "import velto_core"`
against `python -c "pass"`, side by side.

Printed: instructions executed (counted by callgrind when valgrind is
installed: load-independent), wall time (best of RUNS fresh processes) and
peak resident memory. With no arguments, the module this interpreter
imports. To compare two builds, name the folders that hold `velto_core` in
each (such as build/py312/python; build the older commit in a worktree of
its own):

    .venv/bin/python bench/import_bench.py --old ../old/build/py312/python --new build/py312/python
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

RUNS = 20
IMPORT = "import velto_core"
NOTHING = "pass"


def environment(build):
    env = dict(os.environ)
    # The package's bytecode is written once (see measure), as in an
    # installed package, instead of compiled in every process.
    env.pop("PYTHONDONTWRITEBYTECODE", None)
    if build is not None:
        env["PYTHONPATH"] = os.path.abspath(build)
    return env


def wall_times(variants):
    """Fewest seconds of a fresh process for each (code, build), over RUNS
    turns in which each runs once, so that a drift in load slows all alike."""
    best = [float("inf")] * len(variants)
    for _ in range(RUNS):
        for i, (code, build) in enumerate(variants):
            start = time.perf_counter()
            subprocess.run([sys.executable, "-c", code], env=environment(build), check=True)
            best[i] = min(best[i], time.perf_counter() - start)
    return best


def peak_resident(code, build):
    """The peak resident size in MiB of a process running `code`, as the
    process itself reads it at its end (the peak a parent is told of counts
    what the process was before it started Python, a copy of the parent)."""
    report = f"{code}\nprint(open('/proc/self/status').read())"
    command = [sys.executable, "-c", report]
    out = subprocess.run(command, env=environment(build), check=True, capture_output=True, text=True).stdout
    peak = next(line for line in out.splitlines() if line.startswith("VmHWM:"))
    return int(peak.split()[1]) / 1024


def instructions(code, build):
    """Instructions of one process running `code` (callgrind's total)."""
    with tempfile.TemporaryDirectory() as folder:
        out_file = os.path.join(folder, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}", sys.executable, "-c", code],
            env=environment(build),
            check=True,
            capture_output=True,
        )
        with open(out_file, encoding="utf-8") as f:
            totals = [line for line in f if line.startswith(("totals:", "summary:"))]
    return int(totals[-1].split()[1])


def measure(variants, counted):
    """Each row's figure for each (code, build)."""
    for code, build in variants:
        # Once unmeasured: writes the bytecode and reads the files into the cache.
        subprocess.run([sys.executable, "-c", code], env=environment(build), check=True)
    return {
        "instructions (M)": [instructions(*v) / 1e6 if counted else None for v in variants],
        "wall time (ms)": [seconds * 1e3 for seconds in wall_times(variants)],
        "peak RSS (MiB)": [max(peak_resident(*v) for _ in range(3)) for v in variants],
    }


def cell(value):
    return f"{'-':>10}" if value is None else f"{value:10.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--old", help="folder holding the older build's velto_core")
    parser.add_argument("--new", help="folder holding the newer build's velto_core")
    options = parser.parse_args()
    if (options.old is None) != (options.new is None):
        parser.error("--old and --new go together")
    counted = shutil.which("valgrind") is not None
    if not counted:
        print("valgrind not installed: no instruction counts")

    if options.old is None:
        figures = measure([(NOTHING, None), (IMPORT, None)], counted)
        print(f"python -c {IMPORT!r} against python -c {NOTHING!r} (time: best of {RUNS})")
        print(f"{'':<18} {'pass':>10} {'import':>10} {'import-pass':>12} {'import/pass':>12}")
        for row, (nothing, ours) in figures.items():
            if nothing is None:
                continue
            print(f"{row:<18} {cell(nothing)} {cell(ours)} {ours - nothing:12.1f} {ours / nothing:11.2f}x")
        print("to compare two builds: --old DIR --new DIR (see this file's docstring)")
        return

    figures = measure([(NOTHING, None), (IMPORT, options.old), (IMPORT, options.new)], counted)
    print(f"python -c {IMPORT!r}, two builds, against python -c {NOTHING!r} (time: best of {RUNS})")
    print(f"{'':<18} {'pass':>10} {'old':>10} {'new':>10} {'new/old':>9} {'old-pass':>10} {'new-pass':>10} {'ratio':>8}")
    for row, (nothing, old, new) in figures.items():
        if nothing is None:
            continue
        old_extra, new_extra = old - nothing, new - nothing
        ratio = f"{new_extra / old_extra:7.2f}x" if old_extra > 0 else f"{'-':>8}"
        print(
            f"{row:<18} {cell(nothing)} {cell(old)} {cell(new)} {new / old:8.2f}x"
            f" {old_extra:10.1f} {new_extra:10.1f} {ratio}"
        )
    print("ratio: the import's own cost (minus pass), new / old")


if __name__ == "__main__":
    main()
