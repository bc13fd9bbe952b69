"""Throughput of template_parser.compile_template on the ~1 MB template of
the parser benchmark.

Side by side with Jinja2's `Environment().compile` of the template of the
same structure (loops as `{% for %}`, conditions as `{% if %}`). Jinja2's
compile parses as well, so our parse-then-compile time is printed next to
the compile time alone. Jinja2 is a benchmark-only dependency; without it
only our numbers are printed.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from parse_template_bench import generate  # noqa: E402
from timing import best_time  # noqa: E402

from velto_core import template_parser  # noqa: E402

try:
    import jinja2
except ImportError:  # pragma: no cover - optional peer
    jinja2 = None

RUNS = 5


def main():
    ours = generate(velto=True)
    size_mb = len(ours.encode()) / 1e6
    tree = template_parser.parse_template(ours)
    module = template_parser.compile_template(tree)
    t_compile = best_time(lambda: template_parser.compile_template(tree), RUNS)
    t_both = best_time(lambda: template_parser.compile_template(template_parser.parse_template(ours)), RUNS)
    print(f"compile_template:         {size_mb:.2f} MB in {t_compile * 1000:.1f} ms = {size_mb / t_compile:.1f} MB/s"
          f" ({len(module) / 1e6:.2f} MB of module text)")
    print(f"parse + compile_template: {size_mb:.2f} MB in {t_both * 1000:.1f} ms = {size_mb / t_both:.1f} MB/s")
    if jinja2 is None:
        print("jinja2 not installed: no comparison")
        return
    theirs = generate(velto=False)
    env = jinja2.Environment()
    t_jinja = best_time(lambda: env.compile(theirs), RUNS)
    jinja_mb = len(theirs.encode()) / 1e6
    print(f"jinja2 compile:           {jinja_mb:.2f} MB in {t_jinja * 1000:.1f} ms = {jinja_mb / t_jinja:.1f} MB/s")
    print(f"ratio (jinja2 compile time / compile_template time): {t_jinja / t_compile:.1f}x")
    print(f"ratio (jinja2 compile time / parse + compile_template time): {t_jinja / t_both:.1f}x")


if __name__ == "__main__":
    main()
