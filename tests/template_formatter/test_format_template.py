"""format_template through the Python API: results, refusals and the error's attributes."""

import threading

import pytest

from velto_core.template_formatter import TemplateFormatError, format_template, python_expression_provider
from velto_core.template_parser import ParseDiagnostic


FORMATTED = [
    "",
    "<div></div>\n",
    "<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n",
    "{# note #}\n<ul>\n  <li c-for=\"item in items\">{{ item.name }}</li>\n</ul>\n",
    "<pre>  keep\n   this </pre>\n",
    "<p>caf\u00e9 \u20ac {{ x }}</p>\r\n",
]


@pytest.mark.parametrize("text", FORMATTED)
def test_formatted_text_comes_back_byte_identical(text):
    assert format_template(text) == text


def test_formats_and_is_idempotent():
    out = format_template("<div><p>a</p><p>b</p></div>")
    assert out == "<div>\n  <p>a</p>\n  <p>b</p>\n</div>"
    assert format_template(out) == out


def test_each_pass_reads_columns_in_the_text_it_was_given():
    """Part way along a long line an expression is laid out for that column;
    once the line breaks bring it left, the trailing comma that layout added
    keeps it exploded. Columns settled within one pass would give the
    one-line form instead: the passes cannot be cut short that way."""
    sections = "".join(f'<section class="block-{i}">' for i in range(2))
    one_line = f'{sections}<p>Total {{{{ format_price(item, currency="EUR") }}}}</p>{"</section>" * 2}\n'
    out = format_template(one_line)
    assert '<p>Total {{\n' in out and 'format_price(\n' in out and 'currency="EUR",\n' in out
    assert format_template(out) == out
    broken_first = format_template(one_line.replace("<p>", "\n<p>").replace("</p>", "</p>\n"))
    assert '\n    <p>Total {{ format_price(item, currency="EUR") }}</p>\n' in broken_first


# Formatted already, each breaks over lines in the document's newline.
BROKEN_OVER_LINES = [
    "<p>{{ " + " + ".join(f"term_{i:02}" for i in range(12)) + " }}</p>",
    '<c-x><c-fill name="x" data="{ ' + "a" * 40 + ", " + "b" * 40 + ' as c, **rest }">z</c-fill></c-x>',
]


@pytest.mark.parametrize("block", BROKEN_OVER_LINES)
@pytest.mark.parametrize("first,then", [("\r\n", "\n"), ("\r\n", "\r"), ("\n", "\r\n"), ("\r", "\n"), ("\n", "\r")])
def test_lines_break_in_the_newline_that_comes_first_after_each_pass(block, first, then):
    """The first pass joins the attribute's lines, so the document's first
    newline is another one in the next pass: a block the first pass left
    as it was must then break in that one too."""
    own = format_template(block + first)
    assert first in own[: -len(first)]
    out = format_template(f'<p c-if="a{first}and b">y</p>{then}' + own)
    assert out == f'<p c-if="a and b">y</p>{then}' + format_template(block + then)[: -len(then)] + first


@pytest.mark.parametrize("bad", [b"<div></div>", None, 3, ["<p>"]])
def test_non_str_source_is_a_type_error(bad):
    with pytest.raises(TypeError, match="argument 'source'"):
        format_template(bad)


def test_missing_and_extra_arguments():
    with pytest.raises(TypeError):
        format_template()
    with pytest.raises(TypeError):
        format_template("a", "b")
    assert format_template(source="<p>x</p>") == "<p>x</p>"


def test_grammar_error_carries_the_parser_diagnostic_and_range():
    with pytest.raises(TemplateFormatError) as info:
        format_template("<div>")
    err = info.value
    assert isinstance(err, ValueError)
    assert err.code == "velto.format.syntax"
    assert isinstance(err.diagnostic, ParseDiagnostic)
    assert err.diagnostic.code == "velto.parse.syntax"
    assert err.message == err.diagnostic.message == str(err)
    assert err.message.startswith("Parse error: ")
    assert err.message.endswith("Unclosed tag <div>: expected </div> before end of template")
    assert err.args == (err.message,)
    # The unclosed start tag, as the parser locates it.
    assert (err.diagnostic.start_index, err.diagnostic.end_index) == (0, 5)
    assert err.range == (0, 5)
    assert all(type(v) is int for v in err.range)


def test_suppression_misuse_keeps_its_own_code_and_range():
    with pytest.raises(TemplateFormatError) as info:
        format_template("<div>{# fmt: on #}</div>")
    err = info.value
    assert err.code == "velto.format.suppression"
    assert err.diagnostic is None
    assert isinstance(err.range, tuple) and len(err.range) == 2
    assert str(err) == err.message


def test_protected_and_raw_bytes_survive():
    text = ("<div>{# fmt: off #}<p>  {{a+b}}  </p>{# fmt: on #}<pre>  x  </pre>"
            "<script>  let a  =1 </script><textarea> t </textarea></div>")
    out = format_template(text)
    for kept in ["<p>  {{a+b}}  </p>", "<pre>  x  </pre>", "<script>  let a  =1 </script>", "<textarea> t </textarea>"]:
        assert kept in out
    assert format_template(out) == out


@pytest.mark.parametrize(
    "value, expected",
    [
        ("\u00a0<><p>a</p><p>b</p></>", '<c-card\n  c-h="\u00a0<><p>a</p>\n    <p>b</p></>"\n></c-card>'),
        ("\u2003<><p>a</p></>\u3000", '<c-card c-h="\u2003<><p>a</p></>\u3000"></c-card>'),
        (" \u00a0<>\n<p>a</p>\n</> ", '<c-card\n  c-h=" \u00a0<>\n    <p>a</p>\n  </> "\n></c-card>'),
    ],
)
def test_template_values_between_unicode_white_space_format(value, expected):
    # The parser trims Unicode white space around "<>" ... "</>"; so must the
    # comparison of input and output.
    out = format_template('<c-card c-h="' + value + '"></c-card>')
    assert out == expected
    assert format_template(out) == out


def test_comments_are_kept():
    text = "<div>{# a #}<!-- b --><p>{{ x  # c\n}}</p></div>"
    out = format_template(text)
    for comment in ["{# a #}", "<!-- b -->", "# c"]:
        assert comment in out


def test_python_expression_provider_is_a_fixed_identity():
    ident = python_expression_provider()
    assert ident == python_expression_provider()
    name, rest = ident.split("@", 1)
    version, revision = rest.split("+", 1)
    assert name and version and revision
    with pytest.raises(TypeError):
        python_expression_provider(1)


def test_docstring():
    assert format_template.__doc__ == (
        "Format authored Velto template text without app discovery or global state.\n\n"
        "Raises `TemplateFormatError` with a stable `code`, optional UTF-8 byte\n"
        "`range`, and optional parser `diagnostic` when the formatter refuses the\n"
        "input.")
    assert python_expression_provider.__doc__ == (
        "Return the pinned identity of the built-in Python expression formatter.")


def test_concurrent_calls_do_not_interfere():
    texts = ["<div><p>%d</p></div>" % i for i in range(20)]
    expected = [format_template(t) for t in texts]
    results = [None] * len(texts)

    def run(i):
        results[i] = format_template(texts[i])

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(texts))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == expected
