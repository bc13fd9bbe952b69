"""Walking a parsed template tree from Python, as a linter or an extractor
of translatable texts does: every element, node, start tag and attribute.

Side by side with the same walk over Jinja2's tree of a template of the same
structure (`iter_child_nodes` down to every node), on the pages of
parse_template_bench. Parsing is outside the timed part. Jinja2 is a
benchmark-only dependency; without it only our numbers are printed.
"""

import parse_template_bench as pages
from timing import best_time

from velto_core import template_parser as tp

try:
    import jinja2
except ImportError:  # pragma: no cover - optional peer
    jinja2 = None

RUNS = 5


def walk(elements):
    """Visits every part of a body; returns the number of parts read."""
    count, stack = 0, [elements]
    while stack:
        for element in stack.pop():
            item = element._0
            count += 1
            if isinstance(item, tp.Node):
                tag = item.start_tag
                for attr in tag.attrs:
                    count += 1 + len(attr.used_variables)
                count += len(item.used_variables)
                if isinstance(item, tp.Node.WithBody):
                    stack.append(item.body.elements)
            elif isinstance(item, tp.Expr):
                count += len(item.used_variables)
    return count


def walk_jinja(node):
    count, stack = 0, [node]
    while stack:
        n = stack.pop()
        count += 1
        stack.extend(n.iter_child_nodes())
    return count


def main():
    for kind in pages.WORDS_BY_KIND:
        ours = pages.generate(True, kind)
        tree = tp.parse_template(ours)
        size_mb = len(ours.encode()) / 1e6
        t_ours = best_time(lambda: walk(tree.elements), RUNS)
        print(f"{kind} page ({size_mb:.2f} MB)")
        print(f"walk of the parse_template tree: {walk(tree.elements)} parts in {t_ours * 1000:.1f} ms")
        if jinja2 is None:
            print("jinja2 not installed: no comparison")
            continue
        theirs = jinja2.Environment().parse(pages.generate(False, kind))
        t_jinja = best_time(lambda: walk_jinja(theirs), RUNS)
        print(f"walk of the jinja2 tree:         {walk_jinja(theirs)} nodes in {t_jinja * 1000:.1f} ms")
        print(f"ratio (jinja2 time / our time): {t_jinja / t_ours:.1f}x")


if __name__ == "__main__":
    main()
