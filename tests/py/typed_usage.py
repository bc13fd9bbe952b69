"""Typed use of the public API, checked with `mypy --strict` against the
package's stubs (make test) and run by test_typed_usage.py. Calls pass their
arguments by keyword, so a parameter renamed on either side fails the check."""

import copy
import json

from velto_core import html_transform, i18n, safe_eval, template_formatter, template_parser

APP_EN = "# @param {str} $user\nhello = Hello, { $user }!\n"


def parse_and_compile() -> list[str]:
    rules = {"my-card": template_parser.TagRules(allowed_attrs=[["title"]], required_slots=["default"])}
    tree = template_parser.parse_template(input="<my-card title='x'>{{ a }}</my-card>", lang=None, user_rules=rules)
    names = [token.content for token in tree.used_variables]
    for element in tree.elements:
        if isinstance(element, template_parser.TemplateElement.Node):
            node = element[0]
            names.append(node.name)
            names.extend(attr.key.content for attr in node.start_tag.attrs)
    source: str = template_parser.compile_template(template=tree, lang="python")
    ok, ranges = template_parser.analyze_browser_source(input="open = !open", mode="statement")
    names.extend(name for name, _start, _end in ranges if ok)
    token = template_parser.Token(content="x", start_index=0, end_index=1, line_col=(1, 1))
    assert token == template_parser.Token("x", 0, 1, (1, 1))
    kept: template_parser.Template = copy.deepcopy(tree)
    same: template_parser.Token = token.__copy__()
    assert kept == tree and same is token
    return names + [source.splitlines()[0]]


def sandbox_and_markup() -> tuple[str, list[str], str]:
    rewritten = safe_eval.safe_eval(source="user.name")
    segments, placeholders = html_transform.mark_html(
        html='<div><template data-slot="s"></template></div>', root_attributes=["data-v"], placeholder_attr="data-slot"
    )
    html, _added = html_transform.transform_html(html="<p>x</p>", root_attributes=["r"], all_attributes=["a"],
                                                 check_end_names=True)
    return rewritten, segments + [p[0] for p in placeholders], html


def formatting() -> str:
    try:
        return template_formatter.format_template(source="<div>{{ x + }}</div>")
    except template_formatter.TemplateFormatError as error:
        where = error.range or (0, 0)
        return f"{error.code} at {where[0]}"


def localization() -> list[str]:
    texts = i18n.TextCatalog(locale="en", source="title = Orders\n", origin="app/en.ftl")
    out = [texts.format(message_id="title", attribute=None), texts.origin]
    out.extend(message_id for message_id, _has_value, _attributes in texts.entries())
    out.append(i18n.locale_direction(value="ar") or "unknown direction")
    out.append(i18n.canonicalize_locale(value="iw"))
    request = {
        "schema_version": 1, "active_locales": ["en"], "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0, "locale": "en",
                      "source": APP_EN}],
        "formats": {"number": {"n": {}}, "date": {"d": {"length": "short", "input": {"mode": "segments"}}}},
    }
    compiler = i18n.CatalogCompiler()
    compiled = compiler.compile(request_json=json.dumps(request))
    args = json.dumps({"user": {"type": "str", "value": "Ana"}})
    out.append(compiled.format(locale="en", message_id="hello", args_json=args, attribute=None))
    out.append(compiled.format_number(locale="en", profile="n", value="1234.5"))
    out.append(compiled.format_date(locale="en", profile="d", year=2024, month=2, day=29))
    out.append(compiled.parse_date_segments_json(locale="en", profile="d", year="2024", month="2", day="29"))
    try:
        compiled.format_currency(locale="en", profile="none", value="1", currency="USD")
    except i18n.I18nCompileError as error:
        out.append(error.code)
        out.append(json.loads(error.diagnostic_json)["message"])
    compiler.clear()
    return out


def main() -> None:
    print(parse_and_compile(), sandbox_and_markup(), formatting(), localization(), sep="\n")


if __name__ == "__main__":
    main()
