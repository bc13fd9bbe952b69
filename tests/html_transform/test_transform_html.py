import random
from html.parser import HTMLParser

import pytest

from velto_core import html_transform

transform_html = html_transform.transform_html

TAG_NOT_CLOSED = "syntax error: tag not closed: `>` not found before end of input"
NO_DOCTYPE_NAME = "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type"

# (html, kwargs, expected html, expected captured); root ['r'], all ['a'] unless given
CASES = [
    ("", {}, "", {}),
    ("<div><p>x</p></div>", {}, '<div r="" a=""><p a="">x</p></div>', {}),
    ("<div >", {}, '<div  r="" a="">', {}),
    ("<br />", {}, '<br  r="" a=""/>', {}),
    ("<br>", {}, '<br r="" a=""/>', {}),
    ("<BR></BR>", {}, '<BR r="" a=""/>', {}),
    ("<div><br></div>", {}, '<div r="" a=""><br a=""/></div>', {}),
    ("<div>", {}, '<div r="" a="">', {}),
    ("<div></span>", {}, '<div r="" a=""></span>', {}),
    ("<div></div  >", {}, '<div r="" a=""></div>', {}),
    ("<!doctype   html>", {}, "<!DOCTYPE html>", {}),
    ("<!DOCTYPEhtml>", {}, "<!DOCTYPE html>", {}),
    ("a &amp; b & c <!-- x --> <![CDATA[<y>]]> <?pi z?>", {}, "a &amp; b & c <!-- x --> <![CDATA[<y>]]> <?pi z?>", {}),
    ("\ufeff<p>", {}, '<p r="" a="">', {}),
    ('<div title="a>b">', {}, '<div title="a>b" r="" a="">', {}),
    ("<??>", {}, "<??>", {}),
    ("& ; &; &x", {}, "& ; &; &x", {}),
    ("<p>caf\u00e9 \U0001f600</p>", {}, '<p r="" a="">caf\u00e9 \U0001f600</p>', {}),
    # The bodies of raw-text elements are text.
    ("<script>if (a<b) {}</script>", {}, '<script r="" a="">if (a<b) {}</script>', {}),
    ("<style>p > a {}</style>", {}, '<style r="" a="">p > a {}</style>', {}),
    (
        "<div><script>x = '</div>'</script></div>",
        {"check_end_names": True},
        "<div r=\"\" a=\"\"><script a=\"\">x = '</div>'</script></div>",
        {},
    ),
    # Void elements never wait for an end tag.
    ("<div><br></div>", {"check_end_names": True}, '<div r="" a=""><br a=""/></div>', {}),
    (
        "<ul><li><img src=x></li></ul>",
        {"check_end_names": True},
        '<ul r="" a=""><li a=""><img src=x a=""/></li></ul>',
        {},
    ),
    # Without the check a void start tag still takes an end tag off the reader's stack.
    ("<p><br></p></p>", {}, '<p r="" a=""><br a=""/></p></p>', {}),
    # Tracking.
    (
        '<div data-id="123"><p>Hello</p></div>',
        {"root": ["data-root-id"], "all": ["data-v-123"], "track": "data-id"},
        '<div data-id="123" data-root-id="" data-v-123=""><p data-v-123="">Hello</p></div>',
        {"123": ["data-root-id", "data-v-123"]},
    ),
    ("<div data-id='7'>", {"track": "data-id"}, "<div data-id='7' r=\"\" a=\"\">", {"7": ["r", "a"]}),
    ("<div data-id>", {"track": "data-id"}, '<div data-id r="" a="">', {}),
    ("<div data-id=7>", {"track": "data-id"}, '<div data-id=7 r="" a="">', {}),
    ("<p>", {"root": [], "all": ["data-id"], "track": "data-id"}, '<p data-id="">', {"": ["data-id"]}),
    (
        '<div><i data-id="1"></i></div><i data-id="1"></i>',
        {"track": "data-id"},
        '<div r="" a=""><i data-id="1" a=""></i></div><i data-id="1" r="" a=""></i>',
        {"1": ["r", "a"]},
    ),
    ('<div data-id="1" data-id="2">', {"track": "data-id"}, '<div data-id="1" data-id="2" r="" a="">', {"1": ["r", "a"]}),
    ('<p x data-id="5">', {"track": "data-id"}, '<p x data-id="5" r="" a="">', {"5": ["r", "a"]}),
    ('<p data-id=1 data-id="5">', {"track": "data-id"}, '<p data-id=1 data-id="5" r="" a="">', {}),
    ('<p data-ID="1">', {"track": "data-id"}, '<p data-ID="1" r="" a="">', {}),
    ('<p data-id="a&amp;b">', {"track": "data-id"}, '<p data-id="a&amp;b" r="" a="">', {"a&amp;b": ["r", "a"]}),
    (
        '<div><i data-id="2"></i></div>',
        {"all": [], "track": "data-id"},
        '<div r=""><i data-id="2"></i></div>',
        {"2": []},
    ),
]


def call(html, kw):
    return transform_html(
        html,
        kw.get("root", ["r"]),
        kw.get("all", ["a"]),
        check_end_names=kw.get("check_end_names", False),
        track_added_attributes_for_tags_with_this_attribute=kw.get("track"),
    )


@pytest.mark.parametrize("html,kw,expected_html,expected_captured", CASES)
def test_documented_results(html, kw, expected_html, expected_captured):
    out, captured = call(html, kw)
    assert out == expected_html
    assert captured == expected_captured
    assert list(captured) == list(expected_captured)


def test_captured_keys_keep_their_first_position():
    html = '<i data-id="b"></i><i data-id="a"></i><p><i data-id="b"></i></p>'
    _, captured = call(html, {"track": "data-id"})
    assert list(captured.items()) == [("b", ["a"]), ("a", ["r", "a"])]


@pytest.mark.parametrize(
    "html,check,message",
    [
        ("<div", False, TAG_NOT_CLOSED),
        ("1<2", False, TAG_NOT_CLOSED),
        ("<!-- x", False, "syntax error: comment not closed: `-->` not found before end of input"),
        ("<!x>", False, "syntax error: unknown or missed symbol in markup"),
        ("<!DOCTYPE html", False, "syntax error: DOCTYPE not closed: `>` not found before end of input"),
        ("<![CDATA[x", False, "syntax error: CDATA not closed: `]]>` not found before end of input"),
        (
            "<?>",
            False,
            "syntax error: processing instruction or xml declaration not closed: `?>` not found before end of input",
        ),
        ("<!DOCTYPE>", False, NO_DOCTYPE_NAME),
        ("<!DOCTYPE   >", False, NO_DOCTYPE_NAME),
        ("<p>x</p></div>", False, "ill-formed document: close tag `</div>` does not match any open tag"),
        ("<p>x</p></div>", True, "ill-formed document: close tag `</div>` does not match any open tag"),
        ("<br></br></p>", False, "ill-formed document: close tag `</p>` does not match any open tag"),
        ("<div></span>", True, "ill-formed document: expected `</div>`, but `</span>` was found"),
        ("<div><DIV></div></DIV>", True, "ill-formed document: expected `</DIV>`, but `</div>` was found"),
    ],
)
def test_rejected_markup_raises_value_error(html, check, message):
    with pytest.raises(ValueError) as info:
        transform_html(html, ["r"], ["a"], check_end_names=check)
    assert str(info.value) == message
    assert type(info.value) is ValueError


def test_signature_docstring_and_positional_options():
    assert transform_html.__text_signature__ == (
        "(html, root_attributes, all_attributes, *, check_end_names=False, "
        "track_added_attributes_for_tags_with_this_attribute=None)"
    )
    assert transform_html.__doc__.startswith("Transform given HTML string.")
    assert transform_html.__module__ == "html_transform"
    assert transform_html('<i id="1">', [], ["a"], False, "id") == ('<i id="1" a="">', {"1": ["a"]})
    assert transform_html("<i>", [], [], None, None) == ("<i>", {})
    with pytest.raises(ValueError):
        transform_html("<div></span>", [], [], True)


@pytest.mark.parametrize(
    "args,kwargs,name",
    [
        ((b"<p>", [], []), {}, "html"),
        (("<p>", "r", []), {}, "root_attributes"),
        (("<p>", [], [None]), {}, "all_attributes"),
        (("<p>", [], []), {"check_end_names": 1}, "check_end_names"),
        (("<p>", [], []), {"track_added_attributes_for_tags_with_this_attribute": 3},
         "track_added_attributes_for_tags_with_this_attribute"),
    ],
)
def test_argument_errors_name_the_argument(args, kwargs, name):
    with pytest.raises(TypeError, match=f"argument '{name}'"):
        transform_html(*args, **kwargs)


def test_deep_nesting_and_lone_surrogates():
    depth = 200_000
    html = "<div>" * depth + "</div>" * depth
    out, _ = transform_html(html, ["r"], [], check_end_names=True)
    assert out == '<div r="">' + html[5:]
    with pytest.raises(UnicodeEncodeError):
        transform_html("\udc80", [], [])


def test_many_lt_bytes_with_long_attribute_names():
    # Every `<` of the script body once counted as a tag needing room for all
    # 200 attributes: 400 GB asked for up front.
    body = "<" * 2_000_000
    names = ["x" * 1000 + str(i) for i in range(200)]
    out, _ = transform_html("<script>" + body + "</script>", names, [])
    assert out.startswith("<script ") and out.endswith(body + "</script>")


VOID = {"br", "img", "input", "hr", "meta"}


class Events(HTMLParser):
    """An independent reader: the standard library's tokenizer."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.events = []

    def handle_starttag(self, tag, attrs):
        self.events.append(("start", tag, [(k, v) for k, v in attrs if k not in ("r", "a")]))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        self.events.append(("end", tag))

    def handle_data(self, data):
        self.events.append(("text", data))

    def handle_entityref(self, name):
        self.events.append(("text", f"&{name};"))

    def handle_charref(self, name):
        self.events.append(("text", f"&#{name};"))

    def handle_comment(self, data):
        self.events.append(("comment", data))


def events_of(html):
    """Events less the end tags of void elements, with adjacent texts joined."""
    parser = Events()
    parser.feed(html)
    parser.close()
    events = []
    for e in parser.events:
        if e[0] == "end" and e[1] in VOID:
            continue
        if events and e[0] == events[-1][0] == "text":
            events[-1] = ("text", events[-1][1] + e[1])
        else:
            events.append(e)
    return events


OPEN = ["<div>", '<p class="x">', '<span title="a>b">', '<i data-id="1">', "<UL>", "<li\n  id='k'>"]
LEAVES = [
    "<br>", "<img src='a.png'>", "<hr/>", "<br></br>", '<input value="v" disabled>', "text", " ", "\n",
    "&amp;", "&#233;", "caf\u00e9", "\u20ac", "<!-- c -->", "<script>if (a<b && c>d) {}</script>",
    "<style>a > b {}</style>", "<textarea><b>x</b></textarea>", '<meta charset="utf-8"/>',
]


def random_document(rng):
    parts, open_names = [], []
    for _ in range(rng.randrange(40)):
        roll = rng.random()
        if roll < 0.3:
            tag = rng.choice(OPEN)
            parts.append(tag)
            open_names.append(tag[1:].split(">")[0].split()[0])
        elif roll < 0.5 and open_names:
            parts.append(f"</{open_names.pop()}>")
        else:
            parts.append(rng.choice(LEAVES))
    return "".join(parts)


def test_output_rereads_to_the_same_events():
    rng = random.Random(7)
    for _ in range(3000):
        html = random_document(rng)
        out, _ = transform_html(
            html, ["r"], ["a"], check_end_names=True,
            track_added_attributes_for_tags_with_this_attribute="data-id",
        )
        # Our own reader: with nothing to add, the output is a fixed point.
        assert transform_html(out, [], [], check_end_names=True) == (out, {})
        # An independent reader sees the same events, less the added
        # attributes and the dropped void end tags.
        assert events_of(out) == events_of(html), html
