"""Inputs that once took quadratic time: many lambda parameters, many
comprehension targets, many `for` clauses. Each runs at n and 4n and checks
the result only; bench/growth_bench.py prints the timings."""

import pytest

from velto_core.safe_eval import safe_eval


def params(n):
    return ", ".join(f"p{i}" for i in range(n))


CASES = {
    # Every parameter is bound: only the free name is rewritten.
    "lambda": (lambda n: f"lambda {params(n)}: p0 + p{n - 1} + free",
               lambda n: f"lambda {params(n)}: p0 + p{n - 1} + variable(context, source, "),
    "comprehension targets": (lambda n: f"[p{n - 1} for ({params(n)}) in free]",
                              lambda n: f"[p{n - 1} for {params(n)} in variable(context, source, "),
    # Only the first iterable reads a free name.
    "for clauses": (lambda n: f"[p{n - 1} " + " ".join(f"for p{i} in p{i - 1}" for i in range(1, n)) + "]",
                    lambda n: f"[p{n - 1} for p1 in variable(context, source, ({len(str(n - 1)) + 13}, "
                              f"{len(str(n - 1)) + 15}), 'p0') for p2 in p1 "),
}


@pytest.mark.parametrize("name", CASES)
@pytest.mark.parametrize("n", [5_000, 20_000])
def test_many_bound_names(name, n):
    source, expected_start = CASES[name]
    out = safe_eval(source(n))
    assert out.startswith(expected_start(n))
    assert out.count("variable(") == 1
