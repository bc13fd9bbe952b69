"""A tour of what velto_core can do so far."""

import velto_core
from velto_core import template_parser as tp


def show(title, value):
    print(f"--- {title}")
    print(value)


def main():
    show("submodules", velto_core.__all__)

    # Syntax-tree values can be built and inspected from Python.
    name = tp.Token("name", 9, 13, (1, 10))
    expr = tp.Expr(tp.Token("{{ name }}", 6, 16, (1, 7)), name, [name], [])
    hello = tp.Text(tp.Token("Hello ", 0, 6, (1, 1)))
    template = tp.Template([tp.TemplateElement.Text(hello), tp.TemplateElement.Expr(expr)], None, [name], None)
    show("a template built by hand", repr(template))
    show("its variables", [t.content for t in template.used_variables])

    show("void elements", sorted(tp.HTML_VOID_ELEMENTS))

    # Each job of the module, as far as it is built.
    jobs = [
        ("parse_template", lambda: tp.parse_template("<p>Hello {{ name }}</p>")),
        ("safe_eval", lambda: velto_core.safe_eval.safe_eval("user.name.upper()")),
        ("mark_html", lambda: velto_core.html_transform.mark_html('<div>x</div>', ["data-v-1"], "data-slot")),
        ("transform_html", lambda: velto_core.html_transform.transform_html('<div><p>x</p></div>', ["data-r"], ["data-a"])),
        ("analyze_browser_source", lambda: tp.analyze_browser_source("count + step", "expression")),
        ("canonicalize_locale", lambda: velto_core.i18n.canonicalize_locale("EN-latn-us")),
        ("format_template", lambda: velto_core.template_formatter.format_template("<div>{{x}}</div>")),
    ]
    for title, job in jobs:
        try:
            result = job()
        except NotImplementedError as exc:
            result = f"(not built yet: {exc})"
        except Exception as exc:  # the demo shows failures instead of stopping
            result = f"{type(exc).__name__}: {exc}"
        show(title, result)


if __name__ == "__main__":
    main()
