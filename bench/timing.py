"""Timing shared by the benchmarks: the best of several runs."""

import time


def best_time(fn, runs, make_input=None):
    """Fewest seconds that one call of `fn` took over `runs` runs.

    With `make_input`, each run calls `fn(make_input())`; the input is made
    outside the timed part.
    """
    best = float("inf")
    for _ in range(runs):
        args = () if make_input is None else (make_input(),)
        start = time.perf_counter()
        fn(*args)
        best = min(best, time.perf_counter() - start)
    return best
