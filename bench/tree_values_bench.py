"""repr, ==, copy.deepcopy and freeing of parsed template trees, side by side
with the same operation on nested Python lists of the same shape (one list
per element, holding the lists of its body): CPython's own walks of a tree
that size and depth. On the ~1 MB page of parse_template_bench and on a
tree 1,000 levels deep (the deepest accepted). Parsing and building the
lists are outside the timed part. Prints ms per call and the ratio.

Usage: PYTHONPATH=<build>/python python bench/tree_values_bench.py [--runs N]
"""

import argparse
import copy
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import parse_template_bench as pages  # noqa: E402
from timing import best_time  # noqa: E402

from velto_core import template_parser as tp  # noqa: E402


def as_lists(elements):
    """Nested lists mirroring the tree: a list per element, its body's inside."""
    root = []
    stack = [(elements, root)]
    while stack:
        items, out = stack.pop()
        for element in items:
            item = element._0
            mirror = []
            out.append(mirror)
            if isinstance(item, tp.Node.WithBody):
                stack.append((item.body.elements, mirror))
    return root


def deep_page(levels):
    return "<div>" * levels + "x" + "</div>" * levels


def row(name, ours, theirs):
    print(f"  {name:<9} {ours * 1000:9.2f} ms   lists {theirs * 1000:9.2f} ms   ratio (ours / lists) {ours / theirs:6.2f}x")


def measure(label, text, runs):
    tree = tp.parse_template(text)
    other = tp.parse_template(text)
    lists, other_lists = as_lists(tree.elements), as_lists(other.elements)
    print(f"{label} ({len(text.encode()) / 1e6:.2f} MB)")
    row("repr", best_time(lambda: repr(tree), runs), best_time(lambda: repr(lists), runs))
    row("==", best_time(lambda: tree == other, runs), best_time(lambda: lists == other_lists, runs))
    row("deepcopy", best_time(lambda: copy.deepcopy(tree), runs), best_time(lambda: copy.deepcopy(lists), runs))
    # Freeing: each run drops a copy made outside the timed part.
    row("free", best_time(lambda held: held.clear(), runs, lambda: [copy.deepcopy(tree)]),
        best_time(lambda held: held.clear(), runs, lambda: [copy.deepcopy(lists)]))


def main():
    # copy.deepcopy of the lists recurses in Python, twice per level.
    sys.setrecursionlimit(10_000)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    measure("realistic page", pages.generate(True), args.runs)
    measure("1,000 levels of <div>", deep_page(1000), args.runs)


if __name__ == "__main__":
    main()
