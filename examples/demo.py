"""A tour of what velto_core can do so far."""

import json

import velto_core
from velto_core import html_transform, i18n, safe_eval, template_formatter
from velto_core import template_parser as tp

TEMPLATE = """\
<c-layout title="Orders">
  {# one row per order #}
  <table>
    <tr c-for="order in orders">
      <td>{{ order.id }}</td>
      <td c-if="order.paid">paid</td>
      <td c-else>{{ order.total | money }}</td>
    </tr>
  </table>
</c-layout>
"""


def show(title, value):
    print(f"\n--- {title}")
    print(value)


def run(title, job):
    try:
        show(title, job())
    except NotImplementedError as exc:
        show(title, f"(not built yet: {exc})")
    except ValueError as exc:  # includes SyntaxError's siblings raised on bad input
        show(title, f"{type(exc).__name__}: {exc}")


def main():
    show("submodules", velto_core.__all__)

    tree = tp.parse_template(TEMPLATE)
    show("parse_template: variables the template reads", [t.content for t in tree.used_variables])
    show("parse_template: top-level elements", [type(e).__name__ for e in tree.elements])
    show("parse_template: the comment", tree.comments[0])
    try:
        tp.parse_template("<div>{{ a + }}</div>")
    except SyntaxError as exc:
        show("parse_template: a syntax error", f"{exc}\n{exc.diagnostic!r}")

    show("compile_template", tp.compile_template(tree))
    show("safe_eval", safe_eval.safe_eval("[x.name for x in users if x.active]"))

    show("analyze_browser_source", tp.analyze_browser_source("open = !open; count += step", "statement"))
    show("analyze_component_source",
         tp.analyze_component_source("$component(({ scope, count: n }) => { scope.total = n + offset; });"))

    page = '<div class="card"><p>Hi</p><template data-slot="s1"></template></div><span>x</span>'
    show("mark_html", html_transform.mark_html(page, ["data-v-1"], "data-slot"))
    show("transform_html", html_transform.transform_html("<div><p>x</p><br></div>", ["data-root"], ["data-v-1"]))

    show("canonicalize_locale", [i18n.canonicalize_locale(x) for x in ["EN-latn-us", "iw", "sh"]])
    show("locale_direction", [i18n.locale_direction(x) for x in ["ar", "en", "und-IL"]])

    run("format_template", lambda: template_formatter.format_template("<div>{{x}}</div>"))
    demo_i18n()


APP_EN = """\
# @param {str} $user
hello = Hello, { $user }!
    .title = Welcome
"""
APP_DE = "hello = Hallo, { $user }!\n    .title = Willkommen\n"


def catalog_spec(path, locale, source):
    return {"path": path, "package": "app", "layer": "base", "precedence": 0, "locale": locale,
            "source": source, "missing_param_type": "warning"}


def demo_i18n():
    texts = i18n.TextCatalog("de-DE", "title = Bestellungen\nmenu =\n    .open = Öffnen\n", "app/de.ftl")
    show("TextCatalog.entries", texts.entries())
    show("TextCatalog.format", [texts.format("title"), texts.format("menu", "open")])
    try:
        texts.format("menu")
    except ValueError as exc:
        show("TextCatalog.format: a message without a value", exc)

    compiler = i18n.CatalogCompiler()
    request = {
        "schema_version": 1, "active_locales": ["en", "de", "fr"], "fallbacks": {"fr": ["en"]},
        "packages": [{"name": "app", "source_locale": "en", "exports": []}],
        "catalogs": [catalog_spec("app/en.ftl", "en", APP_EN), catalog_spec("app/de.ftl", "de", APP_DE)],
        "formats": {"date": {"long": {"length": "long"}}, "number": {"n": {}}, "list": {"and": ["and", "wide"]}},
    }
    compiled = compiler.compile(json.dumps(request))
    show("CatalogCompiler.compile: revision and stats",
         (compiled.revision[:16], json.loads(compiled.artifact_json())["stats"]))
    args = json.dumps({"user": {"type": "str", "value": "Ana"}})
    for locale in ("de", "fr"):
        try:
            show(f"CompiledCatalog.resolve_json({locale!r}, 'hello')", compiled.resolve_json(locale, "hello", args))
        except i18n.I18nCompileError as exc:
            show(f"CompiledCatalog.resolve_json({locale!r}, 'hello')", f"{exc.code}: {exc}")
    show("CompiledCatalog value methods", [
        compiled.format_date("de", "long", 2024, 2, 29),
        compiled.format_number("fr", "n", "1234567.25"),
        compiled.format_list("en", "and", ["HTML", "CSS", "Python"]),
        compiled.parse_number_json("de", "n", "1.234,5"),
    ])
    show("CatalogCompiler.compile again: stats",
         json.loads(compiler.compile(json.dumps(request)).artifact_json())["stats"])
    try:
        compiler.compile(json.dumps({**request, "catalogs": [catalog_spec("app/en.ftl", "en", "a = x\na = y\n")]}))
    except i18n.I18nCompileError as exc:
        show("CatalogCompiler.compile: an error", f"{exc.code}\n{exc.diagnostic_json}")
    show("CatalogCompiler.analyze_source", compiler.analyze_source("app/en.ftl", APP_EN))


if __name__ == "__main__":
    main()
