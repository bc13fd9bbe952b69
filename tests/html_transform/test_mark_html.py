import random

import pytest

from velto_core import html_transform

mark_html = html_transform.mark_html

R = "c-render-id"


def marked(segments, placeholders):
    return (list(segments), [(i, h, list(a)) for i, h, a in placeholders])


def plain(text):
    return ([text], [])


# (html, root_attributes, expected)
CASES = [
    (
        '<div><template c-render-id="c2"></template></div>',
        ["data-cid-c1"],
        marked(['<div data-cid-c1="">', "</div>"], [("c2", '<template c-render-id="c2"></template>', [])]),
    ),
    ("", ["x"], plain("")),
    ('<div class="a" >', ["x"], plain('<div class="a" x="" >')),
    ("<br/><p>", ["x"], plain('<br x=""/><p x="">')),
    ('<input value="a>b"><p>', ["x"], plain('<input value="a>b" x=""><p x="">')),
    ("<a href=x/><p>", ["x"], plain('<a href=x/ x=""><p>')),
    ('<div class="a', ["x"], plain('<div class="a x=""')),
    ("a < b", ["x"], plain("a < b")),
    ("1<2", ["x"], plain("1<2")),
    ("</div></div><p><span><i>", ["x"], plain('</div></div><p><span><i x="">')),
    ("<script>if (a<b) {}</script><p>", ["x"], plain('<script x="">if (a<b) {}</script><p x="">')),
    ("<SCRIPT>x</script ><p>", ["x"], plain('<SCRIPT x="">x</script ><p x="">')),
    ("<script>x</scripts>y<p>", ["x"], plain('<script x="">x</scripts>y<p>')),
    (
        '<template c-render-id="c1"> </template>',
        ["x"],
        marked(["", ""], [("c1", '<template c-render-id="c1" x=""> </template>', ["x"])]),
    ),
    (
        '<div><template c-render-id="c1"> </template></div>',
        ["x"],
        marked(['<div x="">', "</div>"], [("c1", '<template c-render-id="c1"> </template>', [])]),
    ),
    (
        '<TEMPLATE C-RENDER-ID="c1"></TEMPLATE >',
        ["x"],
        marked(["", ""], [("c1", '<TEMPLATE C-RENDER-ID="c1" x=""></TEMPLATE >', ["x"])]),
    ),
    (
        '<template c-render-id="c1">x</template><p>',
        ["x"],
        plain('<template c-render-id="c1" x="">x</template><p x="">'),
    ),
    ('<template c-render-id="c1"/>', ["x"], plain('<template c-render-id="c1" x=""/>')),
    (
        '<template c-render-id="c1"></template x>',
        ["x"],
        plain('<template c-render-id="c1" x=""></template x>'),
    ),
    (
        "<template c-render-id></template>",
        ["x"],
        marked(["", ""], [("", '<template c-render-id x=""></template>', ["x"])]),
    ),
    (
        '<template c-render-id="a" c-render-id="b"></template>',
        ["x"],
        marked(["", ""], [("b", '<template c-render-id="a" c-render-id="b" x=""></template>', ["x"])]),
    ),
    ("<!--><p>--><p>", ["x"], plain('<!--><p>--><p x="">')),
    ("<br></br><p>", ["x"], plain('<br x=""></br><p x="">')),
    ("</br/><p><i>", ["x"], plain('</br/><p><i x="">')),
    ('<p a="1"/ ><p>', ["x"], plain('<p a="1" x=""/ ><p>')),
    ("<p\v>", ["x"], plain('<p\v x="">')),
    ("<p\fclass=a>", ["x"], plain('<p\fclass=a x="">')),
    ("<?pi <p>?><p>", ["x"], plain('<?pi <p>?><p x="">')),
    (
        '<!DOCTYPE html><html><head><meta charset=utf-8><title>T</title></head><body>'
        '<template c-render-id="c9"></template></body></html>',
        ["data-c1"],
        marked(
            [
                '<!DOCTYPE html><html data-c1=""><head><meta charset=utf-8><title>T</title></head><body>',
                "</body></html>",
            ],
            [("c9", '<template c-render-id="c9"></template>', [])],
        ),
    ),
    (
        '<div><template c-render-id="a"></template><template c-render-id="b"></template></div>',
        ["x"],
        marked(
            ['<div x="">', "", "</div>"],
            [
                ("a", '<template c-render-id="a"></template>', []),
                ("b", '<template c-render-id="b"></template>', []),
            ],
        ),
    ),
    (
        "<textarea><p></textarea><title><b></title ><style>x</style/><p>",
        ["x"],
        plain('<textarea x=""><p></textarea><title x=""><b></title ><style x="">x</style/><p x="">'),
    ),
    (
        '<div><template c-render-id="a"></template></div><p>',
        [],
        marked(["<div>", "</div><p>"], [("a", '<template c-render-id="a"></template>', [])]),
    ),
    (
        '<script><template c-render-id="s"></template></script><template c-render-id="t"></template>',
        ["x"],
        marked(
            ['<script x=""><template c-render-id="s"></template></script>', ""],
            [("t", '<template c-render-id="t" x=""></template>', ["x"])],
        ),
    ),
    (
        '<template c-render-id="a"><template c-render-id="b"></template></template>',
        ["x"],
        marked(['<template c-render-id="a" x="">', "</template>"], [("b", '<template c-render-id="b"></template>', [])]),
    ),
    ("<p>caf\u00e9 \u20ac \U0001f600</p><b>", ["x"], plain('<p x="">caf\u00e9 \u20ac \U0001f600</p><b x="">')),
    ("<p>", ["a", "b", "a"], plain('<p a="" b="" a="">')),
    (
        '\u00e9<b title="\u20ac"><template c-render-id="\U0001f600\u00e9"></template>\u00e9</b><i>',
        ["x"],
        marked(
            ['\u00e9<b title="\u20ac" x="">', "\u00e9</b><i x=\"\">"],
            [("\U0001f600\u00e9", '<template c-render-id="\U0001f600\u00e9"></template>', [])],
        ),
    ),
    (
        '<template c-render-id="\u00e9"></template>\u20ac<template c-render-id=\u00e0>\n</template>',
        [],
        marked(
            ["", "\u20ac", ""],
            [
                ("\u00e9", '<template c-render-id="\u00e9"></template>', []),
                ("\u00e0", "<template c-render-id=\u00e0>\n</template>", []),
            ],
        ),
    ),
]


@pytest.mark.parametrize("html,roots,expected", CASES)
def test_documented_results(html, roots, expected):
    assert mark_html(html, roots, R) == expected


def test_signature_and_docstring():
    assert mark_html.__text_signature__ == "(html, root_attributes, placeholder_attr)"
    assert mark_html.__doc__.startswith(
        "Splice attributes onto root-level tags and split the HTML around child placeholder "
        "elements, in a single scan."
    )
    assert mark_html.__module__ == "html_transform"
    assert html_transform.__all__ == ["transform_html", "mark_html"]


def test_arguments_by_keyword_and_result_types():
    segments, placeholders = mark_html(
        placeholder_attr=R, root_attributes=("r",), html='<template c-render-id="k"></template>'
    )
    assert type(segments) is list and type(placeholders) is list
    assert type(placeholders[0]) is tuple and type(placeholders[0][2]) is list
    assert (segments, placeholders) == (["", ""], [("k", '<template c-render-id="k" r=""></template>', ["r"])])


@pytest.mark.parametrize(
    "args,name",
    [
        ((1, [], R), "html"),
        (("x", "ab", R), "root_attributes"),
        (("x", [1], R), "root_attributes"),
        (("x", None, R), "root_attributes"),
        (("x", [], None), "placeholder_attr"),
    ],
)
def test_argument_errors_name_the_argument(args, name):
    with pytest.raises(TypeError, match=f"argument '{name}'"):
        mark_html(*args)


def test_missing_and_extra_arguments():
    with pytest.raises(TypeError):
        mark_html("x", [])
    with pytest.raises(TypeError):
        mark_html("x", [], R, 1)
    with pytest.raises(TypeError):
        mark_html("x", [], R, check=True)


@pytest.mark.parametrize("wide", ["\u20ac", "\U0001f600"])
@pytest.mark.parametrize("at", [0, 3, 17, 40])
def test_lone_surrogate_is_refused(wide, at):
    html = ("<p>" + wide) * 12
    html = html[:at] + "\ud800" + html[at:]
    with pytest.raises(UnicodeEncodeError):
        mark_html(html, [], R)
    with pytest.raises(UnicodeEncodeError):  # the html argument is converted first
        mark_html(html, 5, R)


@pytest.mark.parametrize("wide", ["\u20ac", "\U0001f600"])
def test_results_do_not_depend_on_how_wide_the_str_is_stored(wide):
    # The same markup with its non-ASCII text stored one, two or four bytes
    # a character gives the same cuts.
    rng = random.Random(7)
    for _ in range(300):
        html = "<div>" + "".join(rng.choice(FRAGMENTS) for _ in range(rng.randrange(40)))
        narrow = "".join("\u00e9" if ord(c) > 127 else c for c in html)
        wider = narrow.replace("\u00e9", wide)
        for placeholder_attr in (R, "c-\u00e9"):
            expected = mark_html(narrow, ["r"], placeholder_attr)
            got = mark_html(wider, ["r"], placeholder_attr.replace("\u00e9", wide))
            assert repr(got).replace(wide, "\u00e9") == repr(expected), wider


FRAGMENTS = [
    "<div", "<p", "<br", "<template", "</template>", "</div>", "</p>", ">", "/>", "/", " ", "\n",
    "\f", "\v", "=", '"', "'", "class", "c-render-id", 'c-render-id="k"', "x", "<!--", "-->",
    "<![CDATA[", "]]>", "<?", "?>", "<!", "<script>", "</script>", "<style", "</style", "a<b",
    "&amp;", "\u00e9", "\u20ac", '<template c-render-id="p"></template>',
    "<TEMPLATE c-render-id=q> </TEMPLATE>", "<", "<title>", "</TITLE>", "\U0001f600",
    '<template c-render-id="\u00e9\U0001f600"></template>', "c-render-id='\u20ac'",
]


def test_random_markup_never_raises_and_only_gains_the_splices():
    rng = random.Random(20261216)
    roots = ["data-r", "s"]
    splice = ' data-r="" s=""'
    for _ in range(6000):
        html = "".join(rng.choice(FRAGMENTS) for _ in range(rng.randrange(30)))
        if rng.randrange(4) == 0:
            html = html[: rng.randrange(len(html) + 1)]
        segments, placeholders = mark_html(html, roots, R)
        assert len(segments) == len(placeholders) + 1
        joined = segments[0] + "".join(p[1] + s for p, s in zip(placeholders, segments[1:]))
        assert joined.replace(splice, "") == html
        for ident, placeholder_html, added in placeholders:
            assert added in ([], roots)
            assert (splice in placeholder_html) == (added == roots)
            assert placeholder_html.lower().startswith("<template")
            assert ident in placeholder_html


# Constructs the scan reads from its delimiter masks, and some it must read
# byte by byte; each is tried at every offset within a 64-byte word and
# across the 16 KiB steps in which the masks are built.
SHIFTED = [
    '<p class="a" id=\'b\'>x</p>',
    "<br/><br>",
    '<img src="a>b" alt=x/>',
    '<a href="/i?x=1&amp;y=2" title=\'it"s\'>t</a>',
    "</br><input disabled></p x>",
    '<template c-render-id="k"></template>',
    '<p a="' + "v" * 70 + '">',
    "<!-- c --><script>a<b</script>",
    '<p a= "x"><p "q" a="b"><p a=b="c>">',
    "<p\v><p\fx=1/><p/ >",
]


@pytest.mark.parametrize("fragment", SHIFTED)
def test_results_do_not_depend_on_where_markup_falls_in_the_input(fragment):
    html = "<div>" + fragment * 3 + "</div><p>"
    segments, placeholders = mark_html(html, ["x"], R)
    for pad in [*range(130), *range(16384 - 140, 16384 + 10)]:
        shifted = mark_html(" " * pad + html, ["x"], R)
        assert shifted == ([" " * pad + segments[0], *segments[1:]], placeholders), pad


# Start tags ending in `/>`, and whether that `/` closes them or ends an
# unquoted value (a quote that follows no `=` opens nothing). Each is tried with its `=` and quotes at every offset from
# its `<` up to two 64-byte words in.
SLASH_ENDINGS = [
    ("a=u/", False),
    ("a=" + "u" * 70 + "/", False),
    ('a="v/"/', True),
    ('a="v>"/', True),
    ("a='\"'/", True),
    ('a= "v"/', True),
    ('a="' + "v" * 70 + '"/', True),
    ("a='" + "v" * 70 + "' b=c/", False),
    ('b"c/', True),
    ("a=" + "u" * 70 + " b'c/", True),
]


@pytest.mark.parametrize("attribute,self_closing", SLASH_ENDINGS)
def test_a_slash_closes_a_tag_only_outside_values_wherever_it_falls(attribute, self_closing):
    for pad in range(1, 140):
        tag = "<p" + " " * pad + attribute + ">"
        (segment,), _ = mark_html("<div>" + tag + "x\">'</div><p>", ["x"], R)
        last = '<p x="">' if self_closing else "<p>"
        assert segment == '<div x="">' + tag + "x\">'</div>" + last, pad


def test_str_subclasses_give_plain_str_results():
    class Text(str):
        pass

    segments, placeholders = mark_html(Text('\u20ac<template c-render-id="\u00e9"></template>x'), [Text("r")], Text(R))
    assert segments == ["\u20ac", "x"]
    assert placeholders == [("\u00e9", '<template c-render-id="\u00e9" r=""></template>', ["r"])]
    assert all(type(s) is str for s in segments + [placeholders[0][0], placeholders[0][1]])
    (whole,), _ = mark_html(Text("abc"), [], R)
    assert type(whole) is str and whole == "abc"
