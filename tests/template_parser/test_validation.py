"""The template language's rules as parse_template enforces them: each case is
a template (and the caller's rules) with the exact message and the source
range it is reported at, or success."""

import pytest

from velto_core.template_parser import TagRules, parse_template

OK = "ok"


def outcome(source, rules=None):
    """"ok", or (message, the source text the error covers, code)."""
    try:
        parse_template(source, user_rules=rules)
    except (SyntaxError, ValueError) as exc:
        d = exc.diagnostic
        text = d.message
        if d.code == "velto.parse.syntax":
            message = text.rsplit("\n  = ", 1)[1]
            covered = source.encode()[d.start_index : d.end_index].decode()
            return message, covered, d.code
        return text.removeprefix("Parse error: "), None, d.code
    return OK


def check(source, rules, expected, at):
    got = outcome(source, rules)
    if expected == OK:
        assert got == OK
    else:
        assert got == (expected, at, "velto.parse.syntax")


def rules_for(tag, **fields):
    return {tag: TagRules(**fields)}


# --- tag rules of the built-in table and of the caller ----------------------

CARD_TITLE_ONLY = rules_for("c-card", allowed_attrs=[["title"]])

TAG_RULE_CASES = [
    ("<c-if></c-if>", None, "Tag '<c-if>' must have a 'cond' attribute.", "<c-if>"),
    ('<c-if cond="x" foo="1"></c-if>', None,
     "Tag '<c-if>' can only have the following attributes: 'cond'. Found invalid attributes: foo.",
     '<c-if cond="x" foo="1">'),
    ('<c-if cond="x"></c-if><c-else x y></c-else>', None,
     "Tag '<c-else>' can only have the following attributes: ''. Found invalid attributes: x, y.", "<c-else x y>"),
    ('<c-card><c-fill name="a" c-name="b"></c-fill></c-card>', None,
     "Tag '<c-fill>' must have only one of the attributes: name, c-name, but found multiple: name, c-name.",
     '<c-fill name="a" c-name="b">'),
    ('<c-card><c-fill data="d"></c-fill></c-card>', None,
     "Tag '<c-fill>' must have one of the following attributes: 'name', 'c-name', 'c-bind'.",
     '<c-fill data="d">'),
    ('<c-card><c-fill c-bind="spec"></c-fill></c-card>', None, OK, None),
    ('<c-card><c-fill name="a" fallback="f" data="d"></c-fill></c-card>', None, OK, None),
    ('<c-card><c-fill name="a" data="d" data="e"></c-fill></c-card>', None,
     "Tag '<c-fill>' must have only one of the attributes: data, but found multiple: data, data.",
     '<c-fill name="a" data="d" data="e">'),
    ('<c-element IS="p"></c-element>', None, OK, None),
    ('<c-component IS="p"></c-component>', None,
     "Tag '<c-component>' must have one of the following attributes: 'is', 'c-is', 'c-bind'.",
     '<c-component IS="p">'),
    ('<c-element c-IS="tag"></c-element>', None, OK, None),
    ('<c-component c-IS="tag"></c-component>', None,
     "Tag '<c-component>' must have one of the following attributes: 'is', 'c-is', 'c-bind'.",
     '<c-component c-IS="tag">'),
    ("<c-Element></c-Element>", None,
     "Tag '<c-Element>' must have one of the following attributes: 'is', 'c-is', 'c-bind'.", "<c-Element>"),
    ('<c-card title="t" @click="go" x-on:input="in"></c-card>', CARD_TITLE_ONLY, OK, None),
    ('<div @click="go" x-on:input="in"></div>', rules_for("div", allowed_attrs=[["title"]]),
     "Tag '<div>' can only have the following attributes: 'title'. Found invalid attributes: @click, x-on:input.",
     '<div @click="go" x-on:input="in">'),
    # The built-in entry wins over a caller rule of the same name.
    ('<c-if cond="x"></c-if>', rules_for("c-if", required_attrs=[["other"]]), OK, None),
    ('<c-card c-if="x"></c-card>', CARD_TITLE_ONLY,
     "Tag '<c-card>' can only have the following attributes: 'title'. Found invalid attributes: c-if.",
     '<c-card c-if="x">'),
    # Caller keys are matched against the lowercased tag name, exactly.
    ("<c-Card foo></c-Card>", CARD_TITLE_ONLY,
     "Tag '<c-Card>' can only have the following attributes: 'title'. Found invalid attributes: foo.",
     "<c-Card foo>"),
    ("<c-card foo></c-card>", rules_for("c-Card", allowed_attrs=[]), OK, None),
    ("<c-card foo bar></c-card>", rules_for("c-card", allowed_attrs=[]),
     "Tag '<c-card>' can only have the following attributes: ''. Found invalid attributes: foo, bar.",
     "<c-card foo bar>"),
    ("<c-card></c-card>", rules_for("c-card", required_attrs=[[]]),
     "Tag '<c-card>' must have one of the following attributes: ''.", "<c-card>"),
    ("<c-card #c-key=\"k\"></c-card>", rules_for("c-card", required_attrs=[["title"]]),
     "Tag '<c-card>' must have a 'title' attribute.", '<c-card #c-key="k">'),
    ('<c-card c-bind="props"></c-card>', rules_for("c-card", required_attrs=[["title"]]), OK, None),
    ("<div foo></div>", None, OK, None),
    ("<c-raw foo>{{ not parsed }}</c-raw>", None,
     "Tag '<c-raw>' can only have the following attributes: ''. Found invalid attributes: foo.", "<c-raw foo>"),
]


@pytest.mark.parametrize("source, rules, expected, at", TAG_RULE_CASES)
def test_tag_rules(source, rules, expected, at):
    check(source, rules, expected, at)


# --- structure: letter case, fill placement, control-flow order, grouping ---

STRUCTURE_CASES = [
    ("<C-card></C-card>", None,
     "Velto component tag prefixes are lowercase. Write '<c-card>' instead of '<C-card>'.", "C-card"),
    ("<c-card></C-card>", None,
     "Velto component tag prefixes are lowercase. Write '</c-card>' instead of '</C-card>'.", "C-card"),
    ('<c-For each="x in xs"></c-For>', None,
     "Reserved Velto structural tags are lowercase. Write '<c-for>' instead of '<c-For>'.", "c-For"),
    # Both tags miswritten: the start tag is reported.
    ('<c-For each="x in xs"></C-for>', None,
     "Reserved Velto structural tags are lowercase. Write '<c-for>' instead of '<c-For>'.", "c-For"),
    ('<C-IF cond="a"></C-IF>', None,
     "Velto component tag prefixes are lowercase. Write '<c-IF>' instead of '<C-IF>'.", "C-IF"),
    ('<c-fill name="a"></c-fill>', None,
     "Tag '<c-fill>' must be inside a component tag (e.g., '<c-component>' or '<c-MyComp>').", '<c-fill name="a">'),
    ('<c-if cond="a"><c-for each="x in xs"><c-fill name="a"></c-fill></c-for></c-if>', None,
     "Tag '<c-fill>' must be inside a component tag (e.g., '<c-component>' or '<c-MyComp>').", '<c-fill name="a">'),
    ('<div><c-fill name="a"></c-fill></div>', None,
     "Tag '<c-fill>' cannot be inside '<div>'. It must be inside a component tag (e.g., '<c-component>' or "
     "'<c-MyComp>').", '<c-fill name="a">'),
    ('<c-slot><c-fill name="a"></c-fill></c-slot>', None,
     "Tag '<c-fill>' cannot be inside '<c-slot>'. It must be inside a component tag (e.g., '<c-component>' or "
     "'<c-MyComp>').", '<c-fill name="a">'),
    ('<c-card><c-if cond="a"><c-fill name="a"></c-fill></c-if></c-card>', None, OK, None),
    ('<c-element is="p"><c-fill name="default"></c-fill></c-element>', None, OK, None),
    ('<c-if cond="a"></c-if>\n  <c-else></c-else>', None, OK, None),
    ('<c-if cond="a"></c-if>{{ x }}<c-else></c-else>', None,
     "Tag '<c-else>' must follow one of: <c-if>, <c-elif>. Found other content in between.", "<c-else>"),
    ('<div c-if="a"></div><div c-else></div>', None, OK, None),
    ("<p></p><c-else></c-else>", None,
     "Tag '<c-else>' must follow one of: <c-if>, <c-elif>. Found '<p>' instead.", "<c-else>"),
    ('<c-for each="x in xs"></c-for><c-elif cond="a"></c-elif>', None,
     "Tag '<c-elif>' must follow one of: <c-if>, <c-elif>. Found '<c-for>' instead.", '<c-elif cond="a">'),
    ("<c-empty></c-empty>", None, "Tag '<c-empty>' must follow one of: <c-for>. No previous tag found.",
     "<c-empty>"),
    ("<section>\n<div c-empty></div></section>", None,
     "Tag '<c-empty>' must follow one of: <c-for>. No previous tag found.", "<div c-empty>"),
    ('<c-card><c-fill name="a"></c-fill><div></div></c-card>', None,
     "Tag '<div>' cannot follow '<c-fill>' here. '<c-fill>' (and control flow) tags must be grouped together, "
     "not mixed with other tags.", "<div>"),
    ('<c-card><div></div> text <c-fill name="a"></c-fill></c-card>', None,
     "Tag '<c-fill>' cannot follow '<div>' here. '<c-fill>' (and control flow) tags must be grouped together, "
     "not mixed with other tags.", '<c-fill name="a">'),
    ('<c-card><c-fill name="a"></c-fill><c-if cond="b">\n <c-fill name="b"></c-fill> </c-if></c-card>', None,
     OK, None),
    # A fill further back still groups the div with the control flow before it.
    ('<c-card><c-fill name="a"></c-fill><c-if cond="b"><c-fill name="b"></c-fill></c-if>'
     '<c-else><c-fill name="c"></c-fill></c-else><div></div></c-card>', None,
     "Tag '<div>' cannot follow '<c-else>' here. '<c-fill>' (and control flow) tags must be grouped together, "
     "not mixed with other tags.", "<div>"),
    ('<c-card><c-fill name="a"></c-fill><c-if cond="b"><c-fill name="b"></c-fill></c-if>'
     '<c-else><p></p></c-else></c-card>', None,
     "Control flow tag '<c-else>' is a sibling of '<c-fill>' but contains non-fill content. When mixed with "
     "'<c-fill>' tags, control flow tags must contain only '<c-fill>' or other control flow tags.", "<c-else>"),
    ('<c-card><div></div><c-if cond="b"><p></p></c-if><c-fill name="a"></c-fill></c-card>', None,
     "Control flow tag '<c-if>' is a sibling of '<c-fill>' but contains non-fill content. When mixed with "
     "'<c-fill>' tags, control flow tags must contain only '<c-fill>' or other control flow tags.",
     '<c-if cond="b">'),
    # Without a fill among the siblings control flow may hold anything.
    ('<c-card><c-if cond="b"><c-fill name="a"></c-fill></c-if><c-else><p></p></c-else><div></div></c-card>', None,
     "Tag '<p>' cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all other "
     "content must be inside the fills.", "<p>"),
    ('<c-card><c-fill name="a"></c-fill><c-if cond="b"><p></p></c-if></c-card>', None,
     "Control flow tag '<c-if>' is a sibling of '<c-fill>' but contains non-fill content. When mixed with "
     "'<c-fill>' tags, control flow tags must contain only '<c-fill>' or other control flow tags.",
     '<c-if cond="b">'),
    # The earlier control-flow sibling is reported at its own start tag.
    ('<c-card><c-fill name="a"></c-fill><c-if cond="b"><p></p></c-if><c-else><c-fill name="c"></c-fill>'
     "</c-else></c-card>", None,
     "Control flow tag '<c-if>' is a sibling of '<c-fill>' but contains non-fill content. When mixed with "
     "'<c-fill>' tags, control flow tags must contain only '<c-fill>' or other control flow tags.",
     '<c-if cond="b">'),
    ('<div></div><c-if cond="a"><p></p></c-if>', None, OK, None),
]


@pytest.mark.parametrize("source, rules, expected, at", STRUCTURE_CASES)
def test_structure(source, rules, expected, at):
    check(source, rules, expected, at)


# --- slots, fills and slot-data fields --------------------------------------

HEADER_FOOTER = rules_for("c-card", required_slots=["header", "footer"])

SLOT_CASES = [
    ('<c-card><c-fill name="a"></c-fill><p></p></c-card>', None,
     "Tag '<p>' cannot follow '<c-fill>' here. '<c-fill>' (and control flow) tags must be grouped together, "
     "not mixed with other tags.", "<p>"),
    ('<c-card><c-fill name="a"></c-fill>{{ x }}</c-card>', None,
     "Expression cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all "
     "other content must be inside the fills.", "{{ x }}"),
    ('<c-card><c-fill name="a"></c-fill> stray </c-card>', None,
     "Text cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all other "
     "content must be inside the fills (whitespace-only text is allowed for formatting).", " stray "),
    ('<c-card>\n\n<c-fill name="a"></c-fill>\n\n</c-card>', None, OK, None),
    ('<c-card><div></div><c-if cond="a"><c-fill name="a"></c-fill></c-if></c-card>', None,
     "Tag '<div>' cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all "
     "other content must be inside the fills.", "<div>"),
    ('<c-card><c-fill name="a"></c-fill><c-fill name="a"></c-fill></c-card>', None,
     "Duplicate <c-fill> with name='a' found. Each fill name can only appear once.", ('<c-fill name="a">', 1)),
    ('<c-card><c-if cond="x"><c-fill name="a"></c-fill></c-if><c-else><c-fill name="a"></c-fill></c-else>'
     "</c-card>", None, OK, None),
    ('<c-element is="p">text</c-element>', None, OK, None),
    ('<c-element is="p"><c-fill name="x"></c-fill></c-element>', None,
     "Tag '<c-element>' does not allow a slot named 'x'.", '<c-fill name="x">'),
    ('<c-element is="p"><c-fill c-name="n"></c-fill></c-element>', None, OK, None),
    ('<c-element is="p"><c-fill c-name="n"></c-fill><c-fill c-name="m"></c-fill></c-element>', None,
     "Tag '<c-element>' allows 1 slot(s), but 0 are statically filled and there are 2 additional dynamic "
     "fill(s) outside control flow. The dynamic fill(s) will either duplicate an existing slot or use a "
     "non-allowed name.", '<c-element is="p">'),
    ("<c-card/>", HEADER_FOOTER,
     "Tag '<c-card>' requires 2 slot(s), but only 0 <c-fill> tag(s) were provided.", "<c-card/>"),
    ('<c-card><c-fill name="header"></c-fill></c-card>', HEADER_FOOTER,
     "Tag '<c-card>' requires 2 slot(s), but only 1 <c-fill> tag(s) were provided.", "<c-card>"),
    ('<c-card><c-fill name="header"></c-fill><c-fill name="body"></c-fill></c-card>', HEADER_FOOTER,
     "Tag '<c-card>' must have a slot named 'footer'.", "<c-card>"),
    ('<c-card><c-fill name="header"></c-fill><c-fill c-name="n"></c-fill></c-card>', HEADER_FOOTER, OK, None),
    ('<c-card><c-for each="n in names"><c-fill c-name="n"></c-fill></c-for></c-card>', HEADER_FOOTER, OK, None),
    ("<c-card>plain text</c-card>", rules_for("c-card", required_slots=["default"]), OK, None),
    ("<c-card>\n  </c-card>", rules_for("c-card", required_slots=["default"]),
     "Tag '<c-card>' requires 1 slot(s), but only 0 <c-fill> tag(s) were provided.", "<c-card>"),
    ("<c-card>body</c-card>", rules_for("c-card", allowed_slots=[]),
     "Tag '<c-card>' does not allow a 'default' slot, but body content was provided.", "<c-card>"),
    ('<c-card><c-fill name="row" data="{ id, title }"></c-fill></c-card>',
     rules_for("c-card", slot_data_fields={"row": ["id", "label"]}),
     "Slot 'row' on tag '<c-card>' does not expose a slot-data field named 'title'. Available fields: id, label.",
     "title"),
    ('<c-card><c-fill name="row" data="{ id }"></c-fill></c-card>', rules_for("c-card", slot_data_fields={"row": []}),
     "Slot 'row' on tag '<c-card>' does not expose a slot-data field named 'id'. This slot's declared data shape "
     "has no fields.", "id"),
    ('<c-card><c-fill name="row" data="record"></c-fill></c-card>', rules_for("c-card", slot_data_fields={"row": []}),
     OK, None),
    ('<c-card><c-fill name="row" data="{ **rest }"></c-fill></c-card>',
     rules_for("c-card", slot_data_fields={"row": []}), OK, None),
]


@pytest.mark.parametrize("source, rules, expected, at", SLOT_CASES)
def test_slots_and_fills(source, rules, expected, at):
    if isinstance(at, tuple):
        fragment, nth = at
        got = outcome(source, rules)
        assert got[0] == expected
        start = -1
        for _ in range(nth + 1):
            start = source.index(fragment, start + 1)
        err = pytest.raises(SyntaxError, parse_template, source, user_rules=rules).value.diagnostic
        assert (err.start_index, err.end_index) == (start, start + len(fragment))
    else:
        check(source, rules, expected, at)


# --- variable scopes --------------------------------------------------------

def taken(name, place):
    return (f"Cannot define variable '{name}' in {place} - variable name is already taken. Variable shadowing "
            "is not allowed, use a different name.")


def located(source, rules, expected, start):
    """The error's message and its start offset in characters (ASCII sources)."""
    with pytest.raises(SyntaxError) as info:
        parse_template(source, user_rules=rules)
    d = info.value.diagnostic
    assert d.message.rsplit("\n  = ", 1)[1] == expected
    assert d.start_index == len(source[:start].encode())


SCOPE_CASES = [
    ('<c-for each="x in xs"><c-for each="x in ys"></c-for></c-for>', taken("x", "tag '<c-for>'"),
     lambda s: s.rindex("x in")),
    ('{{ x }}<c-for each="x in xs"></c-for>', taken("x", "tag '<c-for>'"), lambda s: s.index("x in")),
    ('<c-card><c-fill name="a" data="d" fallback="d"></c-fill></c-card>',
     "Cannot define variable 'd' more than once in tag '<c-fill>'. Use a distinct name for each binding.",
     lambda s: s.rindex('d"')),
    ('<c-card><c-fill name="a" fallback="d" data="d"></c-fill></c-card>',
     "Cannot define variable 'd' more than once in tag '<c-fill>'. Use a distinct name for each binding.",
     lambda s: s.rindex('d"')),
    ('<c-for each="x in xs"><div c-for="x in ys"></div></c-for>', taken("x", "tag '<div>'"),
     lambda s: s.rindex("x in")),
    ('<c-for each="x in xs"><c-for each="\uff58 in ys"></c-for></c-for>', taken("\uff58", "tag '<c-for>'"),
     lambda s: s.index("\uff58")),
    ('<div c-for="x in xs" c-title="<><c-for each=\'x in ys\'></c-for></>"></div>',
     taken("x", "nested template attribute"), lambda s: s.rindex("x in")),
    ('{{ x }}<div c-title="<><c-for each=\'x in ys\'></c-for></>"></div>', taken("x", "nested template attribute"),
     lambda s: s.rindex("x in")),
    ('{{ x }}<c-for each="x in xs"/>', taken("x", "tag '<c-for>'"), lambda s: s.index("x in")),
    ('<script c-for="x in xs">{{ x }}</script>{{ x }}', taken("x", "tag '<script>'"), lambda s: s.index("x in")),
    ('<c-for each="t in ts"><title c-for="t in u">{{ t }}</title></c-for>', taken("t", "tag '<title>'"),
     lambda s: s.rindex("t in")),
    # The first fault in document order wins, also when only a context
    # variable read later in the template makes it one.
    ('<c-for each="x in xs"></c-for><c-for each="y in ys"><c-for each="y in zs"></c-for></c-for>{{ x }}',
     taken("x", "tag '<c-for>'"), lambda s: s.index("x in")),
    ('<c-for each="x in xs"></c-for><c-for each="y in ys"><c-for each="y in zs"></c-for></c-for>',
     taken("y", "tag '<c-for>'"), lambda s: s.rindex("y in")),
    ('<div c-title="<><c-for each=\'x in ys\'></c-for></>"></div><c-for each="y in a"><c-for each="y in b">'
     '</c-for></c-for>{{ x }}', taken("x", "nested template attribute"), lambda s: s.index("x in")),
    # Within one tag: a name read as a context variable before a repeat.
    ('{{ d }}<c-card><c-fill name="a" data="d" fallback="d"></c-fill></c-card>', taken("d", "tag '<c-fill>'"),
     lambda s: s.index('d"')),
    ('{{ e }}<c-card><c-fill name="a" data="d" fallback="e"></c-fill></c-card>', taken("e", "tag '<c-fill>'"),
     lambda s: s.index('e"')),
    # Context variables are compared in NFKC form, whichever side is written
    # otherwise and whatever their sizes as written.
    ('{{ \uff58 }}<c-for each="x in xs"></c-for>', taken("x", "tag '<c-for>'"), lambda s: s.index("x in")),
    ('<c-for each="\uff58 in xs"></c-for>{{ x }}', taken("\uff58", "tag '<c-for>'"), lambda s: s.index("\uff58")),
    ('<c-for each="file in fs"></c-for>{{ \ufb01le }}', taken("file", "tag '<c-for>'"), lambda s: s.index("file")),
    # Of many loops over one name, the first is reported, whatever place a
    # later one names.
    ('<c-for each="x in a"></c-for><c-for each="x in b"></c-for>{{ x }}', taken("x", "tag '<c-for>'"),
     lambda s: s.index("x in")),
    ('<c-for each="x in a"></c-for><div c-title="<><c-for each=\'x in ys\'></c-for></>"></div>{{ x }}',
     taken("x", "tag '<c-for>'"), lambda s: s.index("x in")),
    # Many names waiting for the context variables at once.
    ('<c-for each="(a, b, c, d, e, f, g, h, i) in xs"></c-for>{{ y.z }}{{ i }}', taken("i", "tag '<c-for>'"),
     lambda s: s.index("i)")),
]


@pytest.mark.parametrize("source, expected, where", SCOPE_CASES)
def test_variable_scopes(source, expected, where):
    located(source, None, expected, where(source))


@pytest.mark.parametrize(
    "source",
    [
        '<c-for each="x in xs"></c-for><c-for each="x in ys"></c-for>',
        '<c-for each="(a, b, c, d, e, f, g, h, i) in xs"></c-for>{{ y.z }}{{ j }}{{ \uff4a }}',
        # The loop attribute's own condition sees the enclosing scope only.
        '<c-for each="x in xs"><div c-for="y in x" c-title="<><c-for each=\'z in y\'></c-for></>"></div></c-for>',
    ],
)
def test_scopes_that_pass(source):
    parse_template(source)


# --- client directives and meta attributes ----------------------------------

def props_placement(key, tag, line, column):
    return (f"'{key}' is not supported on '<{tag}>' (line {line}, column {column}). It is a client props "
            "directive and belongs on a Velto component tag, including '<c-component>'.")


DIRECTIVE_CASES = [
    ('<c-card $C-props="{ a: 1 }"></c-card>', None,
     "Velto client directive names are lowercase. Write '$c-props' or 'c-$c-props' instead of '$C-props'.",
     '$C-props="{ a: 1 }"'),
    ('<div C-$c-PROPS="p"></div>', None,
     "Velto client directive names are lowercase. Write '$c-props' or 'c-$c-props' instead of 'C-$c-PROPS'.",
     'C-$c-PROPS="p"'),
    ('<div $c-props="  "></div>', None,
     "'$c-props' must have a non-empty client expression value, e.g. $c-props=\"{ theme: currentTheme }\".",
     '$c-props="  "'),
    ('<div\n  $c-props="{ a: 1 }"></div>', None, props_placement("$c-props", "div", 2, 3), '$c-props="{ a: 1 }"'),
    ('<c-element is="p" $c-props="x"></c-element>', None, props_placement("$c-props", "c-element", 1, 19),
     '$c-props="x"'),
    ('<c-if cond="a" $c-props="x"></c-if>', None, props_placement("$c-props", "c-if", 1, 16), '$c-props="x"'),
    ('<c-component is="a" $c-props="x"></c-component>', None, OK, None),
    # The directive check lets a bare c-$c-props through; the value check refuses it.
    ("<c-card c-$c-props></c-card>", None,
     "Dynamic attribute 'c-$c-props' must have a non-empty value. Write '$c-props' for a static boolean "
     "attribute, or give it an expression: c-$c-props=\"...\".", "c-$c-props"),
    ('<c-card c-$c-props="p"></c-card>', None, OK, None),
    ('<p c-$c-props="x"></p>', None, props_placement("c-$c-props", "p", 1, 4), 'c-$c-props="x"'),
    ('<p data-$c-props="x"></p>', None, OK, None),
    ('<div #c-key="k"></div><c-element is="p" #c-key="k"></c-element><c-card #c-key="k"></c-card>', None, OK, None),
    ('<c-for each="x in xs"\n   #c-key="x"></c-for>', None,
     "'#c-key' is not supported on '<c-for>' (line 2, column 4). It belongs on a plain HTML element (the morph "
     "pairing key) or on a component tag (the key of the child instance).", '#c-key="x"'),
    ('<c-SLOT #c-key="k"></c-SLOT>', None,
     "Reserved Velto structural tags are lowercase. Write '<c-slot>' instead of '<c-SLOT>'.", "c-SLOT"),
    ('<c-card><c-fill name="a" #c-ignore></c-fill></c-card>', None,
     "'#c-ignore' is not supported on '<c-fill>' (line 1, column 26). It belongs on a plain HTML element (the "
     "ignored subtree) or on a component tag (the ignored component range).", "#c-ignore"),
    # The directive check runs before the meta-attribute placement.
    ('<c-for each="x in xs" #c-key="x" $C-PROPS="p"></c-for>', None,
     "Velto client directive names are lowercase. Write '$c-props' or 'c-$c-props' instead of '$C-PROPS'.",
     '$C-PROPS="p"'),
    # On a c-raw block, whose start tag the structural checks never see; meta
    # attributes are no subject of the tag rules.
    ('<c-raw #c-key="k">x</c-raw>', None,
     "'#c-key' is not supported on '<c-raw>' (line 1, column 8). It belongs on a plain HTML element (the morph "
     "pairing key) or on a component tag (the key of the child instance).", '#c-key="k"'),
]


@pytest.mark.parametrize("source, rules, expected, at", DIRECTIVE_CASES)
def test_client_directives_and_meta_attributes(source, rules, expected, at):
    check(source, rules, expected, at)


# --- attribute checks of a start tag ----------------------------------------

LOGICAL = ("Attributes '{}' and '{}' provide the same logical attribute '{}'. Choose one explicit spelling; use "
           "'c-bind' for values supplied dynamically.")

TWICE_IN_LOOP = ("Cannot define variable '{}' more than once in a '<c-for>' clause. Use a distinct name for each "
                 "loop target.")

DUPLICATE = "Duplicate attribute '{}' found. Each attribute name can only appear once (except 'c-bind')."

ATTRIBUTE_CASES = [
    ('<div title="a" c-title="b"></div>', LOGICAL.format("title", "c-title", "title"), 'c-title="b"'),
    ('<div Title="a" c-title="b"></div>', LOGICAL.format("Title", "c-title", "title"), 'c-title="b"'),
    ('<div class="a" c-class="b" style="c" c-style="d"></div>', OK, None),
    ('<c-card class="a" c-class="b"></c-card>', LOGICAL.format("class", "c-class", "class"), 'c-class="b"'),
    ('<c-card @click="a" c-@click="b"></c-card>', OK, None),
    ('<div @click="a" c-@click="b"></div>', LOGICAL.format("@click", "c-@click", "@click"), 'c-@click="b"'),
    ('<div ID="a" id="b"></div>',
     "Duplicate attribute 'id' found. Each attribute name can only appear once (except 'c-bind').", 'id="b"'),
    ('<c-card ID="a" id="b"></c-card>', OK, None),
    # The first repeat is reported, compared without case where names fold,
    # however many attributes the tag has.
    ('<p a="1" b="2" a="3" b="4"></p>', DUPLICATE.format("a"), 'a="3"'),
    ('<div id="a" class="b" Class="c"></div>', DUPLICATE.format("class"), 'Class="c"'),
    ('<c-card x="1" X="2" x="3"></c-card>', DUPLICATE.format("x"), 'x="3"'),
    ('<c-element is="a" ID="1" id="2"></c-element>', DUPLICATE.format("id"), 'id="2"'),
    ('<p a1 a2 a3 a4 a5 a6 a7 a8 a9 A3></p>', DUPLICATE.format("a3"), "A3"),
    ('<c-card a1 a2 a3 a4 a5 a6 a7 a8 a9 A3></c-card>', OK, None),
    ('<p a="1" #c-ignore b="2" B="3"></p>', DUPLICATE.format("b"), 'B="3"'),
    ('<div c-bind="a" c-bind="b"></div>', OK, None),
    ('<div #c-key="a" #c-key="b"></div>',
     "Duplicate attribute '#c-key' found. Each attribute name can only appear once (except 'c-bind').",
     '#c-key="b"'),
    ('<div c-if="a" c-else></div>',
     "Cannot have both 'c-if' and 'c-else' attributes on the same tag. Only one control flow attribute from the "
     "group [c-if, c-elif, c-else] is allowed.", "c-else"),
    ('<div c-for="x in xs" c-if="a"></div>', OK, None),
    ('<div c-if="a" c-empty></div>',
     "Cannot have 'c-if' together with 'c-empty'. 'c-if' has higher priority and will wrap the content before "
     "'c-empty'.", "c-empty"),
    ('<div c-empty c-if="a"></div>',
     "Cannot have 'c-if' together with 'c-empty'. 'c-if' has higher priority and will wrap the content before "
     "'c-empty'.", "c-empty"),
    ('<c-slot name="  "></c-slot>', "Tag '<c-slot>' static 'name' must have a non-empty value.", 'name="  "'),
    ("<c-card><c-fill name></c-fill></c-card>", "Tag '<c-fill>' static 'name' must have a non-empty value.", "name"),
    ('<c-component is=""></c-component>', "Tag '<c-component>' static 'is' must have a non-empty value.", 'is=""'),
    ("<div c-hidden></div>",
     "Dynamic attribute 'c-hidden' must have a non-empty value. Write 'hidden' for a static boolean attribute, or "
     "give it an expression: c-hidden=\"...\".", "c-hidden"),
    ("<div c-if></div>", "'c-if' attribute must have a non-empty value.", "c-if"),
    ('<div c-bind="<>x</>"></div>',
     "'c-bind' must be an expression that resolves to a mapping; template values are not allowed.",
     'c-bind="<>x</>"'),
    ('<c-card><c-fill c-name="<>x</>"></c-fill></c-card>',
     "'c-name' on '<c-fill>' must be an expression; template values are not allowed.", 'c-name="<>x</>"'),
    ('<div c-name="<>x</>"></div>', OK, None),
    # A loop clause that binds a name twice says so, with a filter too.
    ('<p c-for="v, v in xs"></p>', TWICE_IN_LOOP.format("v"), "v"),
    ('<p c-for="v, v in xs if v"></p>', TWICE_IN_LOOP.format("v"), "v"),
    ('<p c-for="v, w in xs if v"></p>', OK, None),
]


@pytest.mark.parametrize("source, expected, at", ATTRIBUTE_CASES)
def test_start_tag_attributes(source, expected, at):
    check(source, None, expected, at)


# --- order of the checks when several faults compete ------------------------

ORDER_CASES = [
    # Letter case first, then fill placement, then the tag rules.
    ('<div><C-x><c-fill></c-fill></C-x></div>', "Tag '<c-fill>' cannot be inside '<C-x>'. It must be inside a "
     "component tag (e.g., '<c-component>' or '<c-MyComp>').", "<c-fill>"),
    ("<c-fill></c-fill>",
     "Tag '<c-fill>' must be inside a component tag (e.g., '<c-component>' or '<c-MyComp>').", "<c-fill>"),
    # Tag rules before the attribute checks: the duplicate cond is invalid twice over.
    ('<c-if cond="a" cond="b" x></c-if>',
     "Tag '<c-if>' can only have the following attributes: 'cond'. Found invalid attributes: x.",
     '<c-if cond="a" cond="b" x>'),
    # Meta placement before the attribute checks.
    ('<c-if cond="a" #c-key="k" #c-key="j"></c-if>',
     "'#c-key' is not supported on '<c-if>' (line 1, column 16). It belongs on a plain HTML element (the morph "
     "pairing key) or on a component tag (the key of the child instance).", '#c-key="k"'),
    # Attribute checks before slots: the blank name never reaches the slot lookup.
    ('<c-element is="p"><c-fill name=""></c-fill></c-element>',
     "Tag '<c-fill>' static 'name' must have a non-empty value.", 'name=""'),
    # Slots before control-flow order.
    ('<c-if cond="a"></c-if><c-element is="p" c-else><c-fill name="x"></c-fill></c-element>',
     "Tag '<c-element>' does not allow a slot named 'x'.", '<c-fill name="x">'),
    # A child's fault is reported before its parent's.
    ('<c-empty><c-if></c-if></c-empty>', "Tag '<c-if>' must have a 'cond' attribute.", "<c-if>"),
]


@pytest.mark.parametrize("source, expected, at", ORDER_CASES)
def test_order_of_checks(source, expected, at):
    check(source, None, expected, at)


# --- what attaching records ------------------------------------------------

def test_slots_are_recorded_outer_first_with_their_required_state():
    source = ('<c-slot><c-slot name="header" required></c-slot><c-slot c-name="n"/></c-slot>'
              '<c-slot name="f" c-required="r"/><c-slot name="g" c-bind="b"/>')
    tree = parse_template(source)
    assert [(s.token.content, s.token.start_index, s.required) for s in tree.slots] == [
        ("default", 0, False), ("header", source.index("header"), True), ("f", source.index('f"'), None)]


def test_contains_fills_follows_fills_in_control_flow_only():
    tree = parse_template('<c-card><c-if cond="a"><c-fill name="x"></c-fill></c-if></c-card>'
                          '<c-card><div></div></c-card>')
    first, second = (e._0 for e in tree.elements)
    assert (first.contains_fills, second.contains_fills) == (True, False)


# --- deep and large input ---------------------------------------------------

def test_deep_control_flow_and_fills_stay_within_the_tree_depth():
    depth = 998
    source = "<c-card>" + '<c-if cond="a">' * depth + '<c-fill name="x"></c-fill>' + "</c-if>" * depth + "</c-card>"
    parse_template(source)
    loops = "".join(f'<c-for each="v{i} in xs">' for i in range(999)) + "{{ v1 }}" + "</c-for>" * 999
    parse_template(loops)
    shadow = '<c-for each="v in xs">' * 2 + "</c-for>" * 2
    assert outcome(shadow)[0] == taken("v", "tag '<c-for>'")


def test_many_siblings_and_attributes():
    # Sibling checks look back over earlier siblings; these must stay linear.
    for body in ('<c-if cond="a"></c-if>', '<c-if cond="a"><p></p></c-if><div></div>',
                 '<c-if cond="a"><c-fill name="x"></c-fill></c-if><c-else><c-fill name="x"></c-fill></c-else>'):
        parse_template("<c-card>" + body * 20000 + "</c-card>")
    attrs = "<div " + " ".join(f"a{i}" for i in range(5000)) + " a17></div>"
    assert outcome(attrs)[0] == (
        "Duplicate attribute 'a17' found. Each attribute name can only appear once (except 'c-bind').")
