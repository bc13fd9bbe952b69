"""Cost of one message with many attributes: each step gives four times the
attributes, so a cost linear in them grows about 4x per step.

The message has n attributes, each a short sentence with a variable, as a
form's field labels, hints and errors would be; `TextCatalog` checks a
source of it (its attributes without the variable),
`CatalogCompiler.analyze_source` analyses the English source, and
`CatalogCompiler.compile` and `compile_link_unit` compile it in en and de.
Each is the best of a few runs, cold (a new compiler) and warm (the same
compiler again, its catalogs cached); the ratio column divides each time by
the time of the step before.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from timing import best_time  # noqa: E402

from velto_core.i18n import CatalogCompiler, TextCatalog  # noqa: E402

RUNS = 5
SIZES = (1000, 4000, 16000)


def source(n, variable=True, locale="en"):
    lines = ["# @param {str} $name - the field's owner\n" if variable and locale == "en" else "", "form = Form\n"]
    for i in range(n):
        value = f"Field {i} of {{ $name }} ({locale})" if variable else f"Field {i} ({locale})"
        lines.append(f"    .field-{i} = {value}\n")
    return "".join(lines)


def request(n):
    catalogs = [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base", "precedence": 0,
                 "locale": locale, "source": source(n, locale=locale), "missing_param_type": "warning"}
                for locale in ("en", "de")]
    return json.dumps({
        "schema_version": 1, "active_locales": ["en", "de"], "fallbacks": {"de": ["en"]},
        "packages": [{"name": "app", "source_locale": "en", "exports": []}],
        "catalogs": catalogs, "formats": {},
    })


def timings(n):
    text_source = source(n, variable=False)
    en_source = source(n)
    req = request(n)
    warm_compiler = CatalogCompiler()
    warm_compiler.compile(req)
    warm_units = CatalogCompiler()
    warm_units.compile_link_unit(req)
    return {
        "TextCatalog": best_time(lambda: TextCatalog("en", text_source, "form.ftl"), RUNS),
        "analyze_source": best_time(lambda: warm_compiler.analyze_source("app/en.ftl", en_source), RUNS),
        "compile, cold": best_time(lambda: CatalogCompiler().compile(req), RUNS),
        "compile, warm": best_time(lambda: warm_compiler.compile(req), RUNS),
        "compile_link_unit, cold": best_time(lambda: CatalogCompiler().compile_link_unit(req), RUNS),
        "compile_link_unit, warm": best_time(lambda: warm_units.compile_link_unit(req), RUNS),
    }


def main():
    previous = None
    for n in SIZES:
        current = timings(n)
        print(f"{n} attributes:")
        for label, seconds in current.items():
            line = f"  {label:<24} {seconds * 1000:9.2f} ms"
            if previous is not None:
                line += f"   {seconds / previous[label]:5.1f}x for 4x the attributes"
            print(line)
        previous = current


if __name__ == "__main__":
    main()
