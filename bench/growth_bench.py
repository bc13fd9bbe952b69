"""Growth of time and memory with input size for inputs that were once
quadratic: safe_eval with many bound names, parse_template with a large
<c-fill> data binding, with deep nests that read many names, with many
escaped quotes in a string that never closes and with many f-strings,
compile_template of deep control-flow attributes, format_template with
many 'fmt: skip' directives on one line, and the catalog compiler on a
select with many keys and on a whole project. Each case
runs at n and 4n in a fresh process; the ratios are what matter (4 for
linear growth, 16 for quadratic).

Usage: PYTHONPATH=<build>/python python bench/growth_bench.py
"""

import json
import os
import subprocess
import sys

SELECT_SETUP = """
import json
from velto_core.i18n import CatalogCompiler
variants = "".join(f"    [k{i}] Variant {i}\\n" for i in range(n))
source = "# @param {str} $tone\\nm = { $tone ->\\n" + variants + "   *[other] Other\\n}\\n"
arg = json.dumps({"schema_version": 1, "active_locales": ["en"], "fallbacks": {},
                  "packages": [{"name": "app", "source_locale": "en", "exports": []}],
                  "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                                "locale": "en", "source": source}], "formats": {}})"""

CASES = {
    "safe_eval lambda, n parameters": (20_000, """
from velto_core.safe_eval import safe_eval
arg = "lambda " + ", ".join(f"p{i}" for i in range(n)) + ": p0 + free"
run = lambda: safe_eval(arg)"""),
    "safe_eval comprehension, n for clauses": (20_000, """
from velto_core.safe_eval import safe_eval
arg = "[p0 " + " ".join(f"for p{i} in p{i - 1}" for i in range(1, n)) + "]"
run = lambda: safe_eval(arg)"""),
    "parse_template c-fill, n fields": (20_000, """
from velto_core.template_parser import parse_template
fields = ", ".join(f"f{i}" for i in range(n))
arg = f'<c-card><c-fill name="s" data="{{ {fields} }}">{{{{ f0 }}}}</c-fill></c-card>'
run = lambda: parse_template(arg)"""),
    "parse_template expression reading n names": (20_000, """
from velto_core.template_parser import parse_template
arg = "{{ [" + ", ".join(f"a{i}" for i in range(n)) + "] }}"
run = lambda: parse_template(arg)"""),
    "parse_template c-for with n clauses": (20_000, """
from velto_core.template_parser import parse_template
each = "a0 in xs " + " ".join(f"for a{i} in a{i - 1}" for i in range(1, n))
arg = f'<c-for each="{each}">{{{{ a0 }}}}</c-for>'
run = lambda: parse_template(arg)"""),
    "parse_template n escaped quotes, never closed": (50_000, """
from velto_core.template_parser import parse_template
arg = '{{ "' + '\\\\"' * n + ' }}'
def run():
    try:
        parse_template(arg)
    except SyntaxError:
        pass"""),
    "parse_template n f-strings with nested fields": (20_000, """
from velto_core.template_parser import parse_template
arg = "{{ [" + ", ".join(f'f"{{a{i}!r:>{{w}}}}{{ "}}}}" }}"' for i in range(n)) + "] }}"
run = lambda: parse_template(arg)"""),
    "parse_template n nested c-if, 100 names each": (100, """
from velto_core.template_parser import parse_template
reads = " + ".join(f"v{i}" for i in range(100))
arg = "".join(f'<c-if cond="{reads}">' for _ in range(n)) + "x" + "</c-if>" * n
run = lambda: parse_template(arg)"""),
    "compile_template n nested <div c-if>, 100 names": (100, """
from velto_core.template_parser import compile_template, parse_template
reads = " + ".join(f"v{i}" for i in range(100))
arg = "".join(f'<div c-if="{reads}">' for _ in range(n)) + "x" + "</div>" * n
tree = parse_template(arg)
run = lambda: compile_template(tree)"""),
    "format_template n 'fmt: skip' targets on one line": (16_000, """
from velto_core.template_formatter import format_template
arg = "<div>" + '{# fmt: skip #}<p a="1">x</p>' * n + "</div>"
run = lambda: format_template(arg)"""),
    "parse_template n/10 nests 999 deep": (10, """
from velto_core.template_parser import parse_template
one = "".join(f'<c-if cond="a{d}">' for d in range(999)) + "x" + "</c-if>" * 999
arg = one * n
run = lambda: parse_template(arg)"""),
    "compile, one select with n string keys": (10_000, SELECT_SETUP + """
run = lambda: CatalogCompiler().compile(arg)"""),
    "compile_link_unit, one select with n string keys": (10_000, SELECT_SETUP + """
run = lambda: CatalogCompiler().compile_link_unit(arg)"""),
    "compile, n messages x 3 locales (catalog_project)": (10_000, """
from catalog_project import project
from velto_core.i18n import CatalogCompiler
arg, _ = project(n)
run = lambda: CatalogCompiler().compile(arg)"""),
}

RUNNER = """
import json, resource, sys
sys.path.insert(0, {bench!r})
from timing import best_time
n = {n}
{setup}
seconds = best_time(run, 3)
print(json.dumps({{"seconds": seconds, "rss_mb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024,
                  "bytes": len(arg)}}))
"""


def measure(setup, n):
    code = RUNNER.format(bench=os.path.dirname(os.path.abspath(__file__)), n=n, setup=setup)
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def main():
    print(f"{'case':48} {'input n':>12} {'input 4n':>12} {'time n':>9} {'time 4n':>9} {'ratio':>6} "
          f"{'RSS n':>8} {'RSS 4n':>8}")
    for name, (n, setup) in CASES.items():
        small, large = measure(setup, n), measure(setup, 4 * n)
        ratio = large["seconds"] / max(small["seconds"], 1e-9)
        print(f"{name:48} {small['bytes']:>12,} {large['bytes']:>12,} {small['seconds']:>8.3f}s "
              f"{large['seconds']:>8.3f}s {ratio:>6.1f} {small['rss_mb']:>6.0f}MB {large['rss_mb']:>6.0f}MB")


if __name__ == "__main__":
    main()
