"""Linking a precompiled package against compiling its catalogs.

A package of 3 locales x 2,000 messages (text, variables, plural and
ordinal selects, NUMBER calls, attributes, comments) is compiled once into
a link unit. Then an application compile that links the unit is timed side
by side with the same compile given the package's catalogs as sources, each
with a cold compiler, and the unit's own write time is printed. The browser
artifact of 200 messages of the linked catalog is timed too.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from timing import best_time  # noqa: E402

from velto_core.i18n import CatalogCompiler  # noqa: E402

RUNS = 5
MESSAGES = 2000
LOCALES = ("en", "de", "fr")


def package_source(locale):
    lines = []
    # Only the source locale declares parameters.
    doc = (lambda text: text) if locale == "en" else (lambda text: "")
    for i in range(MESSAGES):
        kind = i % 4
        if kind == 0:
            lines.append(doc("# @param {str} $user - who signed in\n") + f"welcome-{i} = Welcome back, {{ $user }} ({locale})!\n")
        elif kind == 1:
            lines.append(
                doc("# @param {int} $count - items in the cart\n") + f"cart-{i} = {{ $count ->\n"
                f"    [one] One item in your cart\n"
                f"   *[other] {{ NUMBER($count, profile: \"plain\") }} items in your cart\n}}\n")
        elif kind == 2:
            lines.append(
                doc("# @param {int} $place - finishing place\n") + f"rank-{i} = {{ NUMBER($place, type: \"ordinal\") ->\n"
                f"    [one] {{ NUMBER($place, profile: \"plain\") }}st place\n"
                f"   *[other] {{ NUMBER($place, profile: \"plain\") }}th place\n}}\n"
                f"    .title = Ranking \u00e9t\u00e9 {i}\n")
        else:
            lines.append(f"plain-{i} = A plain sentence number {i} that runs\n    over two lines in {locale}.\n")
    return "".join(lines)


def catalogs():
    return [{"path": f"lib/{locale}.ftl", "package": "lib", "layer": "base", "precedence": 0, "locale": locale,
             "source": package_source(locale), "missing_param_type": "warning"} for locale in LOCALES]


def request(packages, catalog_list, link_units=()):
    return json.dumps({
        "schema_version": 1,
        "active_locales": list(LOCALES),
        "fallbacks": {"de": ["en"], "fr": ["en"]},
        "packages": packages,
        "catalogs": catalog_list,
        "link_units": list(link_units),
        "formats": {"number": {"plain": {}}},
    })


LIB = {"name": "lib", "source_locale": "en", "exports": []}
APP = {"name": "app", "source_locale": "en", "exports": []}
APP_CATALOG = {"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0, "locale": "en",
               "source": "title = My shop\n", "missing_param_type": "warning"}


def main():
    lib_request = request([LIB], catalogs())
    source_mb = sum(len(c["source"].encode()) for c in catalogs()) / 1e6
    unit = CatalogCompiler().compile_link_unit(lib_request)
    t_unit = best_time(lambda: CatalogCompiler().compile_link_unit(lib_request), RUNS)
    print(f"compile_link_unit: {source_mb:.2f} MB of sources in {t_unit * 1000:.1f} ms"
          f" ({len(unit.encode()) / 1e6:.2f} MB of link unit)")

    direct = request([APP, LIB], [APP_CATALOG] + catalogs())
    linked = request([APP], [APP_CATALOG], [{"artifact_json": unit, "layer": "base", "precedence": 0}])
    t_direct = best_time(lambda: CatalogCompiler().compile(direct), RUNS)
    t_linked = best_time(lambda: CatalogCompiler().compile(linked), RUNS)
    print(f"compile with the package's sources:  {t_direct * 1000:.1f} ms")
    print(f"compile linking the package's unit:  {t_linked * 1000:.1f} ms")
    print(f"ratio (sources / linked): {t_direct / t_linked:.2f}x")

    compiled = CatalogCompiler().compile(linked)
    wanted = json.dumps({"messages": [f"cart-{i}" for i in range(1, 800, 4)]})
    t_browser = best_time(lambda: compiled.browser_artifact_json("de", wanted), RUNS)
    print(f"browser_artifact_json of 200 messages: {t_browser * 1000:.2f} ms")


if __name__ == "__main__":
    main()
