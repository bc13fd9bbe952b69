"""A project of the shape applications have, for the compile benchmarks.

One package in en (the source locale), de and fr; de and fr fall back to
en. The messages mix plain text, variables,
plural and string selects, NUMBER calls, attributes and private terms; the
translations leave some messages out, so fallbacks serve them. `project(n)`
gives the request JSON of n messages per locale and the Fluent sources.
"""

import json

LOCALES = ("en", "de", "fr")
FALLBACKS = {"de": ["en"], "fr": ["en"]}
WORDS = {
    "en": ("Welcome back", "item", "items", "Order history", "Your orders"),
    "de": ("Willkommen zurück", "Artikel", "Artikel", "Bestellverlauf", "Ihre Bestellungen"),
    "fr": ("Bon retour", "article", "articles", "Historique", "Vos commandes"),
}


def catalog_source(locale, messages):
    welcome, one, other, title, tooltip = WORDS[locale]
    source = locale == "en"
    doc = (lambda text: text) if source else (lambda text: "")
    lines = [f"-brand = Velto {locale}\n"]
    for i in range(messages):
        kind = i % 6
        if not source and i % 10 == 9:
            continue  # untranslated: served by a fallback
        if kind == 0:
            lines.append(doc("# @param {str} $user - who signed in\n")
                         + f"welcome-{i} = {welcome}, {{ $user }}! {{ -brand }}\n")
        elif kind == 1:
            lines.append(doc("# @param {int} $count - items in the cart\n")
                         + f"cart-{i} = {{ $count ->\n    [0] 0 {other}\n    [one] 1 {one}\n"
                         f"   *[other] {{ NUMBER($count, profile: \"plain\") }} {other}\n}}\n")
        elif kind == 2:
            lines.append(doc("# @param {str} $tone - formal or casual\n")
                         + f"hello-{i} = {{ $tone ->\n    [formal] {welcome}.\n   *[casual] {welcome}!\n}}\n")
        elif kind == 3:
            lines.append(f"title-{i} = {title} {i}\n    .tooltip = {tooltip}\n    .label = {title}\n")
        elif kind == 4:
            lines.append(f"link-{i} = {{ title-{i - 1} }} ({{ -brand }})\n")
        else:
            lines.append(f"plain-{i} = {tooltip} {i}, a sentence that runs\n    over two lines in {locale}.\n")
    return "".join(lines)


def project(messages):
    """(request JSON, list of Fluent sources) of a project of `messages` messages per locale."""
    sources = [catalog_source(locale, messages) for locale in LOCALES]
    catalogs = [{"path": f"shop/{locale}.ftl", "package": "shop", "layer": "base", "precedence": 0,
                 "locale": locale, "source": source, "missing_param_type": "warning"}
                for locale, source in zip(LOCALES, sources)]
    request = json.dumps({
        "schema_version": 1, "active_locales": list(LOCALES), "fallbacks": FALLBACKS,
        "packages": [{"name": "shop", "source_locale": "en", "exports": []}],
        "catalogs": catalogs,
        "formats": {"number": {"plain": {}}},
    })
    return request, sources
