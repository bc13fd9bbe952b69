"""The embedded-format protocol through Python: plans, replies, composition."""

import itertools

import pytest

from velto_core import template_formatter as tf

TemplateFormatError = tf.TemplateFormatError


def replies(plan, status="formatted", text=None, provider=None, message=None):
    out = []
    for request in plan.requests:
        body = request[4] if text is None and status == "formatted" else text
        out.append((status, plan.id, request[0], body, provider, message))
    return out


def test_plan_class_is_opaque_and_read_only():
    plan = tf.prepare_embedded_format("<script>a();</script>\n")
    assert type(plan).__name__ == "_EmbeddedFormatPlan"
    assert type(plan).__doc__ == "Opaque source-bound handle used to finish an embedded-formatting pass."
    with pytest.raises(TypeError):
        type(plan)()
    with pytest.raises(AttributeError):
        plan.id = "x"
    assert plan.id.startswith("sha256:") and len(plan.id) == 71
    assert plan.requests is not plan.requests


def test_region_ids_requests_and_notices():
    plan = tf.prepare_embedded_format("<script>a();</script><style>p{}</style><script></script><script>b()</script>")
    assert [r[0] for r in plan.requests] == ["script-body-0", "style-body-1", "script-body-3"]
    region_id, language, kind, body, provider_input, span, indent, newline = plan.requests[1]
    assert (language, kind, body, provider_input, indent, newline) == ("css", "style-body", "p{}", "p{}", 2, "\n")
    assert plan.formatted_source[span[0] : span[1]] == body
    assert plan.formatted_source == tf.format_template(
        "<script>a();</script><style>p{}</style><script></script><script>b()</script>"
    )
    assert plan.notices == []


@pytest.mark.parametrize(
    "source, notice",
    [
        (
            '<script type="x"></script>',
            (
                "velto.format.embedded-language-unsupported",
                "embedded body has an alternate or dynamic language",
                "script-body-0",
                None,
            ),
        ),
        (
            "{# fmt: off #}\n<script>{{ a }}</script>\n{# fmt: on #}\n",
            (
                "velto.format.embedded-suppressed",
                "embedded body is protected by a formatter directive",
                "script-body-0",
                "javascript",
            ),
        ),
        (
            "<style>/* {# note #} */</style>",
            (
                "velto.format.embedded-interpolation-unsupported",
                "embedded body contains Velto interpolation or comment syntax without a context-safe"
                " placeholder adapter",
                "style-body-0",
                "css",
            ),
        ),
        (
            "<script>var s = 'a\\\nb';</script>",
            (
                "velto.format.embedded-language-unsupported",
                "embedded body contains a multiline whitespace-sensitive token that cannot be reindented safely",
                "script-body-0",
                "javascript",
            ),
        ),
        (
            "<script>\n    #!/usr/bin/env node\n</script>",
            (
                "velto.format.embedded-language-unsupported",
                "embedded body starts with a position-sensitive language sentinel that cannot be reframed safely",
                "script-body-0",
                "javascript",
            ),
        ),
        (
            '<style>@CHARSET "utf-8";</style>',
            (
                "velto.format.embedded-language-unsupported",
                "embedded body starts with a position-sensitive language sentinel that cannot be reframed safely",
                "style-body-0",
                "css",
            ),
        ),
    ],
)
def test_notices(source, notice):
    plan = tf.prepare_embedded_format(source)
    assert plan.notices == [notice]
    assert plan.requests == []


def test_crlf_plan_newline_and_lf_provider_input():
    plan = tf.prepare_embedded_format("<div>\r\n<script>\r\n  a();\r\n  b();\r\n</script>\r\n</div>\r\n")
    (request,) = plan.requests
    assert request[7] == "\r\n"
    assert request[4] == "a();\nb();"
    text, notices, providers = tf.finish_embedded_format(plan, replies(plan, provider="p"))
    assert text == "<div>\r\n  <script>\r\n    a();\r\n    b();\r\n  </script>\r\n</div>\r\n"
    assert (notices, providers) == ([], ["p"])


def test_reframe_example_byte_for_byte():
    body = "\n    first();\n\n      second();\n  "
    plan = tf.prepare_embedded_format("<div>\n  <script>" + body + "</script>\n</div>\n")
    (request,) = plan.requests
    assert request[3] == body
    assert request[4] == "first();\n\n  second();"
    text, _, _ = tf.finish_embedded_format(plan, replies(plan))
    assert text == "<div>\n  <script>\n    first();\n    \n      second();\n  </script>\n</div>\n"


# A splice puts the end tag on a line of its own, so what follows it on its
# line moves: where that is laid out by its column, it is laid out again.
@pytest.mark.parametrize(
    "source, reply, composed",
    [
        ("<script>a</script>{{ f(\n a) }}", None, "<script>\n  a\n</script>{{\n           f(a)\n         }}"),
        (
            "<div>\n<style>a{}</style>{{ f(\n a) }}\n</div>",
            None,
            "<div>\n<style>\n  a{}\n</style>{{\n          f(a)\n        }}\n</div>",
        ),
        (
            "<script>a</script>{{ f(\n a) }}",
            "a();\nb();",
            "<script>\n  a();\n  b();\n</script>{{\n           f(a)\n         }}",
        ),
        (
            '<p><script>a()</script><b title="' + "x" * 40 + '" class="' + "y" * 40 + '">z</b></p>\n',
            None,
            '<p><script>\n     a()\n   </script><b\n              title="' + "x" * 40 + '"\n              class="'
            + "y" * 40 + '"\n            >z</b></p>\n',
        ),
    ],
)
def test_what_follows_a_spliced_end_tag_is_laid_out_again(source, reply, composed):
    plan = tf.prepare_embedded_format(source)
    text, notices, providers = tf.finish_embedded_format(plan, replies(plan, text=reply))
    assert (text, notices, providers) == (composed, [], [])
    assert tf.format_template(text) == text
    assert tf.finish_embedded_format(plan, replies(plan, status="unchanged"))[0] == plan.formatted_source


KEPT = ("velto.format.embedded-suppressed", "embedded body is kept as written by an enclosing element")


# Re-indenting a body inside a body kept as written would move kept bytes:
# it is held back. The text of a textarea or c-raw holds no element at all.
@pytest.mark.parametrize(
    "source, held",
    [
        ("<pre><script>\n  let x = 1\n</script></pre>", [("script-body-0", "javascript")]),
        ("<pre><b><script>\n  a()\n</script></b></pre>", [("script-body-0", "javascript")]),
        ('<pre><div c-x="<script>a()</script>"></div></pre>', [("script-body-0", "javascript")]),
        ('<pre><script type="x">a</script></pre>', [("script-body-0", None)]),
        ('<div style="white-space: pre"><style>p{}</style></div>', [("style-body-0", "css")]),
        ('<div style="white-space: pre-wrap"><p>\n<style>\n  p{}\n</style></p></div>', [("style-body-0", "css")]),
        ("<textarea><script>a()</script></textarea>", []),
        ("<textarea><b><style>\n  p{}\n</style></b></textarea>", []),
        ("<c-raw><script>a()</script></c-raw>", []),
        ("<c-raw><div><script>\n  a()\n</script></div></c-raw>", []),
    ],
)
def test_bodies_inside_kept_bodies_are_held_back(source, held):
    plan = tf.prepare_embedded_format(source)
    assert plan.formatted_source == source
    assert plan.requests == []
    assert plan.notices == [KEPT + h for h in held]
    assert tf.finish_embedded_format(plan, []) == (source, plan.notices, [])


def test_only_the_body_outside_a_kept_body_is_offered():
    source = "<section>\n<script>a()</script>\n<pre><script>\n  b()\n</script></pre>\n</section>\n"
    plan = tf.prepare_embedded_format(source)
    assert [r[0] for r in plan.requests] == ["script-body-0"]
    assert plan.notices == [KEPT + ("script-body-1", "javascript")]
    text, notices, _ = tf.finish_embedded_format(plan, replies(plan))
    assert text == "<section>\n  <script>\n    a()\n  </script>\n  <pre><script>\n  b()\n</script></pre>\n</section>\n"
    assert notices == plan.notices


def test_finish_counts_and_order():
    empty = tf.prepare_embedded_format("<p>a</p>")
    assert tf.finish_embedded_format(empty, []) == (empty.formatted_source, [], [])
    one = tf.prepare_embedded_format("<script>a()</script>")
    with pytest.raises(TemplateFormatError) as e:
        tf.finish_embedded_format(one, [])
    assert e.value.code == "velto.format.provider-invalid"
    assert e.value.message == "embedded result count 0 does not match request count 1"
    assert e.value.range is None and e.value.diagnostic is None
    two = tf.prepare_embedded_format("<script>a()</script><style>p{}</style>")
    forward = replies(two, provider="Zed")
    assert tf.finish_embedded_format(two, forward) == tf.finish_embedded_format(two, forward[::-1])
    assert tf.finish_embedded_format(two, replies(two, status="unchanged")) == (two.formatted_source, [], [])


@pytest.mark.parametrize(
    "reply, message",
    [
        (("Formatted", "x", None, None), 'unknown embedded result status "Formatted"'),
        (("formatted", "x", None, "m"), "a formatted embedded result cannot carry an error message"),
        (("formatted", None, None, None), "a formatted embedded result requires text"),
        (("unchanged", None, "p", None), "an unchanged embedded result cannot carry output fields"),
        (("unavailable", "x", None, "m"), "an unavailable embedded result cannot carry formatted output"),
        (("unavailable", None, None, None), "an unavailable embedded result requires a message"),
        (("error", None, "p", "m"), "an error embedded result cannot carry formatted output"),
        (("error", None, None, None), "an error embedded result requires a message"),
        (("error", None, None, "boom"), 'provider failed for "script-body-0": boom'),
        (("formatted", "a('</SCRIPT>')", None, None), 'provider output for "script-body-0" contains forbidden delimiter </script'),
        (("formatted", "a(); <!-- <script>", None, None), 'provider output for "script-body-0" contains forbidden delimiter <!--'),
        (("formatted", "a({# c #})", None, None), 'provider output for "script-body-0" contains forbidden Velto delimiter {#'),
        (("formatted", "`a\nb`", None, None), 'provider output for "script-body-0" contains language bytes that cannot be reframed safely'),
    ],
)
def test_reply_refusals(reply, message):
    plan = tf.prepare_embedded_format("<script>a()</script>")
    status, text, provider, msg = reply
    with pytest.raises(TemplateFormatError) as e:
        tf.finish_embedded_format(plan, [(status, plan.id, "script-body-0", text, provider, msg)])
    assert e.value.code == "velto.format.provider-invalid"
    assert e.value.message == message == str(e.value)


SWALLOWED = 'provider output for "script-body-0" contains forbidden delimiter <!--'


@pytest.mark.parametrize(
    "body, reply",
    [
        # "<!--" and then "<script": the template's "</script>" no longer ends the element.
        ("a();", "a(); <!--\nvar s = '<script>';"),
        # The body held a closed legacy comment; the reply leaves it open around a nested script.
        ("<!-- legacy\nx()\n// -->", '<!-- legacy\nvar s = "<script>";\nx();'),
        # Left open without a nested script.
        ("<!-- legacy\nx()\n// -->", "<!-- legacy\nx();"),
        # An operator that reads as a comment opener, never closed.
        ("a();", "if (a <!--b) c();"),
    ],
)
def test_script_replies_that_move_the_element_end_are_refused(body, reply):
    plan = tf.prepare_embedded_format("<script>" + body + "</script>\n<p>after</p>\n")
    with pytest.raises(TemplateFormatError) as e:
        tf.finish_embedded_format(plan, replies(plan, text=reply))
    assert e.value.message == SWALLOWED


@pytest.mark.parametrize(
    "reply",
    ["<!-- legacy\nx();\n// -->", "<!-- <script> -->\na();", "a(); <!-", "x = a <! b;"],
)
def test_script_replies_that_keep_the_element_end_are_spliced(reply):
    plan = tf.prepare_embedded_format("<script>\n<!-- legacy\nx()\n// -->\n</script>\n<p>after</p>\n")
    text, _, _ = tf.finish_embedded_format(plan, replies(plan, text=reply))
    assert text == "<script>\n" + "".join("  " + line + "\n" for line in reply.split("\n")) + "</script>\n<p>after</p>\n"


def _browser_ends_script_at_its_end_tag(body):
    """Whether a browser ends the element at the end tag that follows the
    body, even when the text after the body begins a nested script (which
    only matters while a "<!--" is left open)."""
    import html5lib
    document = html5lib.parse("<script>" + body + "<script>\n</script><p>after</p>", namespaceHTMLElements=False)
    return document.find(".//p") is not None


def test_script_reply_refusal_agrees_with_a_browser_tokenizer():
    pieces = ["a();", "<!--", "-->", "--", "->", "<script>", "<SCRIPT ", "<scriptx>", "</scrip", "<!", "<!-", "<",
              "-", ">", "<script/", "// x", " "]
    cases = ["".join(p) for n in (1, 2, 3) for p in itertools.product(pieces, repeat=n)]
    cases = [c for c in cases if "</script" not in c.lower()]
    plan = tf.prepare_embedded_format("<script>a();</script>\n<p>after</p>\n")
    disagree = []
    for reply in cases:
        try:
            tf.finish_embedded_format(plan, replies(plan, text=reply))
            refused = False
        except TemplateFormatError as e:
            assert e.message == SWALLOWED, e.message
            refused = True
        if refused == _browser_ends_script_at_its_end_tag(reply):
            disagree.append(reply)
    assert not disagree, disagree[:10]


def test_closing_script_is_only_refused_in_scripts():
    plan = tf.prepare_embedded_format("<style>p{}</style>")
    text, _, _ = tf.finish_embedded_format(
        plan, [("formatted", plan.id, "style-body-0", "p::after { content: '</SCRIPT>' }", None, None)]
    )
    assert text == "<style>\n  p::after { content: '</SCRIPT>' }\n</style>"


def test_plan_and_region_binding():
    plan = tf.prepare_embedded_format("<script>a()</script>")
    other = tf.prepare_embedded_format("<script>b()</script>")
    with pytest.raises(TemplateFormatError, match="embedded result belongs to a different plan"):
        tf.finish_embedded_format(plan, [("unchanged", other.id, "script-body-0", None, None, None)])
    with pytest.raises(TemplateFormatError, match='unknown embedded region ID "style-body-0"'):
        tf.finish_embedded_format(plan, [("unchanged", plan.id, "style-body-0", None, None, None)])


def test_unavailable_providers_become_notices():
    plan = tf.prepare_embedded_format('<script type="x"></script><script>a()</script><style>p{}</style>')
    results = replies(plan, status="unavailable", message="offline")
    text, notices, providers = tf.finish_embedded_format(plan, results[::-1])
    assert text == plan.formatted_source and providers == []
    assert [n[0] for n in notices] == [
        "velto.format.embedded-language-unsupported",
        "velto.format.provider-unavailable",
        "velto.format.provider-unavailable",
    ]
    assert notices[1] == ("velto.format.provider-unavailable", "offline", "script-body-1", "javascript")
    assert notices[2][2:] == ("style-body-2", "css")


def test_providers_are_distinct_and_sorted_by_bytes():
    plan = tf.prepare_embedded_format("<script>a()</script><style>p{}</style><script>b()</script>")
    results = replies(plan)
    names = ["prettier", "Prettier", "prettier"]
    results = [r[:4] + (n,) + r[5:] for r, n in zip(results, names)]
    assert tf.finish_embedded_format(plan, results)[2] == ["Prettier", "prettier"]


@pytest.mark.parametrize(
    "args, message",
    [
        (("not a plan", []), "argument 'plan'"),
        ((None, []), "argument 'plan'"),
        (("PLAN", "abc"), "argument 'results'"),
        (("PLAN", [("formatted", "id", "r", None, None)]), "argument 'results'"),
        (("PLAN", [["formatted", "id", "r", None, None, None]]), "argument 'results'"),
        (("PLAN", [("formatted", "id", 3, None, None, None)]), "argument 'results'"),
        (("PLAN", [("formatted", "id", "r", b"x", None, None)]), "argument 'results'"),
    ],
)
def test_argument_errors(args, message):
    plan = tf.prepare_embedded_format("<p>a</p>")
    args = tuple(plan if a == "PLAN" else a for a in args)
    with pytest.raises(TypeError, match=message):
        tf.finish_embedded_format(*args)


def test_prepare_refusals_are_format_errors():
    with pytest.raises(TypeError, match="argument 'source'"):
        tf.prepare_embedded_format(b"<p></p>")
    with pytest.raises(TemplateFormatError) as e:
        tf.prepare_embedded_format(source="<div>")
    assert e.value.code == "velto.format.syntax"
    assert e.value.diagnostic is not None


def test_signatures_and_docs():
    assert tf.prepare_embedded_format.__doc__ == (
        "Prepare structural Velto output and discover safe embedded provider regions."
    )
    assert tf.finish_embedded_format.__doc__ == "Validate provider replies and atomically compose the prepared plan."
    assert tf.finish_embedded_format.__text_signature__ == "(plan, results)"
